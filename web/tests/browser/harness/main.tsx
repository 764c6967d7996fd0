// A page for the browser tests only, never part of the product: it shows the audit viewer
// opened the way the SLIK report toolbar opens it, on report 202511 and its tab F01, and reads
// the real server. The test names the server's address in `?api=` and hands over the session
// token of a real sign-in through `window.openAuditViewer`.
import '@fontsource/inter/400.css';
import '@fontsource/inter/500.css';
import '@fontsource/inter/600.css';
import '@fontsource/inter/700.css';
import '@/index.css';
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { registerSession } from '@/lib/session';
import { secureSet } from '@/lib/secureStorage';

declare global {
  interface Window {
    openAuditViewer?: (token: string) => Promise<void>;
  }
}

// The configured server address, as the connection settings would save it; read once when the
// address module loads, hence the viewer is imported only after it is set.
const api = new URLSearchParams(window.location.search).get('api');
if (api) secureSet('PAGE_API_URL', api);

window.openAuditViewer = async (token: string) => {
  registerSession({ getToken: () => token, onSessionExpired: () => {} });
  const { AuditAdjustmentModal } = await import('@/components/audit/AuditAdjustmentModal');
  function Harness() {
    const [open, setOpen] = useState(true);
    return (
      <AuditAdjustmentModal
        isOpen={open}
        onClose={() => setOpen(false)}
        modul="SLIK"
        periode="202511"
        prefixTable="202511_0"
        formCode="F01"
        title="Audit Penyesuaian & Nilai Default Sistem (SLIK)"
      />
    );
  }
  createRoot(document.getElementById('root')!).render(<Harness />);
};
