// A page for the browser tests only, never part of the product: it shows the audit viewer
// opened the way the SLIK report toolbar opens it, on report 202511 and its tab F01, and reads
// the real server. The test names the server's address in `?api=` and hands over the session
// token of a real sign-in through `window.openAuditViewer`. `window.openSlikHitung` puts up a
// stand-in for a SLIK report screen: its "Hitung" button opens the calculation dialog of the
// report the test names, in the "Proses Hitung" window the report screens use.
// `window.openLapbulHitung` does the same for a LAPBUL report: "Hitung" opens its calculation
// window, "Update Data" runs the pipeline alone, and every reload the host would do is counted.
// `window.openOboxForm` shows one OBOX form screen of the report the test names, as the report
// preview would, with the page's session on every API request. `window.openFormScreen` does the
// same for an SCV working table or an LTBPR row-list form.
import '@fontsource/inter/400.css';
import '@fontsource/inter/500.css';
import '@fontsource/inter/600.css';
import '@fontsource/inter/700.css';
import '@/index.css';
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { registerSession } from '@/lib/session';
import { secureSet } from '@/lib/secureStorage';

interface RbbHarnessScreen {
  view: 'dashboard' | 'letter' | 'generate' | 'attachment';
  /** For "attachment": the stored path of a PDF form's row, shown as the editor would frame it. */
  attachedPath?: string;
  selection: import('@/features/rbb/rbbLogic').RbbSelection;
  formCode?: string;
  /** The signed-in user as the sign-in reply gave it: its office names the bank. */
  user?: Record<string, unknown>;
}

type FormHarnessScreen =
  | { module: 'scv'; key: string; periode: string; prefixTable: string }
  | { module: 'ltbpr'; tab: string; periode: string; prefixTable: string }
  | { module: 'insidental' };

interface SlikHitungReport {
  periode: string;
  prefixTable: string;
  tglLunasMulai?: string;
  tglLunasSelesai?: string;
}

declare global {
  interface Window {
    openAuditViewer?: (token: string) => Promise<void>;
    openSlikHitung?: (token: string, report: SlikHitungReport) => Promise<void>;
    openLapbulHitung?: (token: string, report: { periode: string; prefixTable: string }) => Promise<void>;
    openOboxForm?: (token: string, screen: { template: string; periode: string; prefixTable: string }) => Promise<void>;
    openRbbScreen?: (token: string, screen: RbbHarnessScreen) => Promise<void>;
    openFormScreen?: (token: string, screen: FormHarnessScreen) => Promise<void>;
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

window.openSlikHitung = async (token: string, report: SlikHitungReport) => {
  registerSession({ getToken: () => token, onSessionExpired: () => {} });
  const [{ SlikProsesHitung }, { Modal }, { GlobalAlertListener }] = await Promise.all([
    import('@/features/slik/hitung/SlikProsesHitung'),
    import('@/components/Modal'),
    import('@/features/shell/GlobalAlertListener'),
  ]);
  function Harness() {
    const [open, setOpen] = useState(false);
    const [closedBy, setClosedBy] = useState('');
    return (
      <div className="p-6">
        <p data-testid="slik-host-closed">{closedBy}</p>
        <button type="button" className="rounded bg-blue-600 px-4 py-2 text-white" onClick={() => setOpen(true)}>
          Hitung
        </button>
        {open && (
          <Modal title="Proses Hitung" size="3xl" onClose={() => setOpen(false)}>
            <SlikProsesHitung
              {...report}
              onPrev={() => {
                setClosedBy('prev');
                setOpen(false);
              }}
              onNext={() => {
                setClosedBy('next');
                setOpen(false);
              }}
            />
          </Modal>
        )}
        <GlobalAlertListener />
      </div>
    );
  }
  createRoot(document.getElementById('root')!).render(<Harness />);
};

window.openLapbulHitung = async (token: string, report: { periode: string; prefixTable: string }) => {
  registerSession({ getToken: () => token, onSessionExpired: () => {} });
  const [{ LapbulProsesHitung }, { UpdateDataButton }, { GlobalAlertListener }] = await Promise.all([
    import('@/features/lapbul/calc/LapbulProsesHitung'),
    import('@/features/lapbul/calc/UpdateDataButton'),
    import('@/features/shell/GlobalAlertListener'),
  ]);
  function Harness() {
    const [open, setOpen] = useState(false);
    const [reloads, setReloads] = useState<string[]>([]);
    const reload = (by: string) => setReloads((r) => [...r, by]);
    return (
      <div className="p-6">
        <p data-testid="lapbul-host-reloads">{reloads.join(',')}</p>
        <div className="flex items-center gap-2">
          <button type="button" className="rounded bg-blue-600 px-4 py-2 text-white" onClick={() => setOpen(true)}>
            Hitung
          </button>
          <UpdateDataButton {...report} onDone={() => reload('update')} />
        </div>
        {open && (
          <LapbulProsesHitung
            {...report}
            onClose={() => {
              setOpen(false);
              reload('dialog');
            }}
          />
        )}
        <GlobalAlertListener />
      </div>
    );
  }
  createRoot(document.getElementById('root')!).render(<Harness />);
};

window.openOboxForm = async (token: string, screen: { template: string; periode: string; prefixTable: string }) => {
  registerSession({ getToken: () => token, onSessionExpired: () => {} });
  const [{ OboxFormScreen }, { GlobalAlertListener }, { setupApiInterceptor }] = await Promise.all([
    import('@/features/obox/OboxFormScreen'),
    import('@/features/shell/GlobalAlertListener'),
    import('@/lib/interceptor'),
  ]);
  setupApiInterceptor();
  const kept = new Map<string, unknown[]>();
  const slot = {
    get: (t: string) => kept.get(t) as Record<string, unknown>[] | undefined,
    set: (t: string, rows: Record<string, unknown>[]) => void kept.set(t, rows),
  };
  createRoot(document.getElementById('root')!).render(
    <div className="flex h-screen flex-col p-4">
      <OboxFormScreen {...screen} slot={slot} />
      <GlobalAlertListener />
    </div>,
  );
};

// `window.openRbbScreen` shows one of the RBB editor's views of the report the test names: the
// projection dashboard, the letter generator of a PDF form (what it attached is shown and framed
// as the editor would), or the package dialog. Settings come from the real server.
window.openRbbScreen = async (token: string, screen: RbbHarnessScreen) => {
  registerSession({ getToken: () => token, onSessionExpired: () => {} });
  const [dash, letter, gen, preview, modal, { GlobalAlertListener }, { setupApiInterceptor }, { useAuthStore }, { useParameterStore }] = await Promise.all([
    import('@/features/rbb/RbbProjectionDashboard'),
    import('@/features/rbb/RbbPdfGeneratorModal'),
    import('@/features/rbb/RbbGenerate'),
    import('@/features/rbb/ModalPdfPreview'),
    import('@/components/ModalOnly'),
    import('@/features/shell/GlobalAlertListener'),
    import('@/lib/interceptor'),
    import('@/stores/authStore'),
    import('@/stores/parameterStore'),
  ]);
  setupApiInterceptor();
  // The auth store names itself the session's source when it loads: the test's session is put
  // into it, and named again, so no request goes without it.
  useAuthStore.setState({ user: { ...(screen.user ?? {}), token } as never });
  registerSession({ getToken: () => token, onSessionExpired: () => {} });
  await useParameterStore.getState().loadParameters(token, true);
  const s = screen.selection;
  function Harness() {
    const [open, setOpen] = useState(true);
    const [attached, setAttached] = useState(screen.attachedPath ?? '');
    return (
      <div className="p-4">
        <p data-testid="rbb-host-open">{open ? 'open' : 'closed'}</p>
        <p data-testid="rbb-host-attached">{attached}</p>
        {screen.view === 'dashboard' && <dash.RbbProjectionDashboard prefixTable={s.prefixTable} modalInti={s.modalInti} />}
        {screen.view === 'generate' && (
          // In the dialog the report screen opens it in.
          <modal.ModalOnly open={open} onClose={() => setOpen(false)} title="Validasi & Generate File VOZAV OJK" maxWidth="72rem">
            {open && <gen.RbbGenerate selection={s} onClose={() => setOpen(false)} />}
          </modal.ModalOnly>
        )}
        {screen.view === 'letter' && open && (
          <letter.RbbPdfGeneratorModal formCode={screen.formCode ?? '0910'} prefixTable={s.prefixTable} kodeLaporan={s.kodeLaporan} onClose={() => setOpen(false)} onUploaded={setAttached} />
        )}
        {attached && <p>Dokumen PDF Terlampir</p>}
        <preview.ModalPdfPreview open={attached !== ''} onClose={() => setAttached('')} pdfUrl={attached} />
        <GlobalAlertListener />
      </div>
    );
  }
  createRoot(document.getElementById('root')!).render(<Harness />);
};

window.openFormScreen = async (token: string, screen: FormHarnessScreen) => {
  registerSession({ getToken: () => token, onSessionExpired: () => {} });
  const [{ ScvFormScreen }, { SCV_FORMS }, { ROW_LIST_SCREENS }, { RECORD_SCREENS }, { InsidentalProsesLaporan }, { GlobalAlertListener }, { setupApiInterceptor }] = await Promise.all([
    import('@/features/scv/forms/ScvFormScreen'),
    import('@/features/scv/forms/scvForms'),
    import('@/features/ltbpr/forms/rowListScreens'),
    import('@/features/ltbpr/forms/recordScreens'),
    import('@/features/events/insidental/InsidentalProsesLaporan'),
    import('@/features/shell/GlobalAlertListener'),
    import('@/lib/interceptor'),
  ]);
  setupApiInterceptor();
  let body;
  if (screen.module === 'scv') {
    const def = SCV_FORMS.find((d) => d.key === screen.key)!;
    body = <ScvFormScreen def={def} prefixTable={screen.prefixTable} periode={screen.periode} />;
  } else if (screen.module === 'insidental') {
    body = <InsidentalProsesLaporan />;
  } else {
    const Form = ROW_LIST_SCREENS[screen.tab] ?? RECORD_SCREENS[screen.tab];
    const report = { periode: screen.periode, jenisPelaporan: '0', noSurat: '', prefixTable: screen.prefixTable, idLaporan: '', statusLapor: '' };
    body = <Form tab={screen.tab} report={report} cache={new Map()} />;
  }
  createRoot(document.getElementById('root')!).render(
    <div className="flex h-screen flex-col overflow-auto p-4">
      {body}
      <GlobalAlertListener />
    </div>,
  );
};
