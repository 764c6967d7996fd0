// A button that opens the file chooser; the chooser is cleared after each pick, so the same file
// may be chosen again.
import { useRef, type ReactNode } from 'react';

export interface FilePickButtonProps {
  accept: string;
  /** The chooser's accessible name. */
  label: string;
  multiple?: boolean;
  disabled?: boolean;
  className: string;
  onFiles: (files: File[]) => void;
  children: ReactNode;
}

export function FilePickButton({ accept, label, multiple = false, disabled, className, onFiles, children }: FilePickButtonProps) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <>
      <input
        ref={input}
        type="file"
        multiple={multiple}
        accept={accept}
        className="hidden"
        aria-label={label}
        onChange={(e) => {
          const files = [...(e.target.files ?? [])];
          e.target.value = '';
          if (files.length > 0) onFiles(files);
        }}
      />
      <button type="button" className={className} disabled={disabled} onClick={() => input.current?.click()}>
        {children}
      </button>
    </>
  );
}
