import { Building2 } from 'lucide-react';
import { useParameterStore } from '@/stores/parameterStore';
import { moduleTitle } from './headerData';

export interface HeaderTitleProps {
  path: string;
  /** The signed-in user's office. */
  officeName?: string;
}

export function HeaderTitle({ path, officeName }: HeaderTitleProps) {
  const parameter = useParameterStore((s) => s.parameters.APP_NAMA_LEMBAGA);
  const { label, subtitle } = moduleTitle(path);
  const institution = officeName || parameter || 'PT BPR QXB';
  return (
    <div className="flex min-w-0 items-center gap-3">
      <div className="min-w-0 leading-tight">
        <div data-testid="header-module" className="truncate text-[13px] font-semibold text-slate-900 dark:text-white">
          {label}
        </div>
        <div data-testid="header-subtitle" className="truncate text-[10px] text-slate-500 dark:text-slate-400">
          {subtitle}
        </div>
      </div>
      <div className="hidden min-w-0 items-center gap-1.5 border-l border-slate-200 pl-3 text-[11px] font-medium text-slate-600 xl:flex dark:border-slate-700 dark:text-slate-300">
        <Building2 size={12} className="shrink-0 text-blue-600 dark:text-sky-400" />
        <span data-testid="header-institution" className="max-w-[16rem] truncate">
          {institution}
        </span>
      </div>
    </div>
  );
}
