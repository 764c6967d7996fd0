// The SLIK screens' merged step log, under the test id their checks look for.
import { ProcessLogPanel, type ProcessLogPanelProps } from '@/components/report/ProcessLogPanel';

export type SlikProcessLogPanelProps = Omit<ProcessLogPanelProps, 'testId'> & { testId?: string };

export function SlikProcessLogPanel({ testId = 'slik-process-log', ...rest }: SlikProcessLogPanelProps) {
  return <ProcessLogPanel testId={testId} {...rest} />;
}
