// The upload-file dialog: the request it sends, the name it saves under, a JSON reply taken as a
// failure, and a cancelled save that shows nothing.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { GenerateFileKirimModal } from '@/features/slik/preview/GenerateFileKirimModal';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { downloadBlob } from '@/lib/fileSave';
import { useAlertStore } from '@/stores/alertStore';
import { json, stubNetwork } from '../fetchStub';

vi.mock('@/lib/fileSave', async (orig) => ({ ...(await orig<typeof import('@/lib/fileSave')>()), downloadBlob: vi.fn(async () => true) }));

afterEach(() => {
  useAlertStore.getState().clearAlert();
  vi.mocked(downloadBlob).mockReset();
});

const zip = () => new Response(new Blob(['PK']), { status: 200, headers: { 'Content-Type': 'application/zip', 'Content-Disposition': 'attachment; filename="slik_kirim_20251231.zip"' } });

function draw() {
  return render(
    <>
      <GenerateFileKirimModal periode="202512" prefixTable="202512_0" jenisLaporan="1" noSurat="S-9" onClose={() => {}} />
      <GlobalAlertListener />
    </>,
  );
}

describe('GenerateFileKirimModal', () => {
  it('posts the report and saves SLIK_<periode>.zip, whatever the server names it', async () => {
    vi.mocked(downloadBlob).mockResolvedValue(true);
    const net = stubNetwork([['/slik/generate-txt-folder', zip()]]);
    draw();
    fireEvent.click(screen.getByRole('button', { name: 'Generate ZIP' }));
    await screen.findByText('Laporan Berhasil Dibuat');
    expect(JSON.parse(net.calls('/slik/generate-txt-folder')[0].body!)).toEqual({ periode: '202512', prefixTable: '202512_0', jenisLaporan: '1', noSurat: 'S-9', kodeSurat: 'S-9' });
    expect(vi.mocked(downloadBlob).mock.calls[0][1]).toBe('SLIK_202512.zip');
    expect(screen.getByText('Berkas pelaporan (SLIK_202512.zip) berhasil dikemas dan disimpan ke komputer Anda.')).toBeTruthy();
    expect(screen.getByText('Berkas laporan selesai diunduh ✅')).toBeTruthy();
    expect(screen.getByTestId('slik-generate-progress').textContent).toBe('100%');
  });

  it('a JSON reply is a failure with its message, even with status 200', async () => {
    stubNetwork([['/slik/generate-txt-folder', json({ responseCode: '99', responseMessage: 'periode tidak valid: 2025' })]]);
    draw();
    fireEvent.click(screen.getByRole('button', { name: 'Generate ZIP' }));
    await screen.findByText('Gagal Generate');
    expect(screen.getAllByText('periode tidak valid: 2025').length).toBe(2);
    expect(downloadBlob).not.toHaveBeenCalled();
  });

  it('a cancelled save shows nothing and goes back to idle', async () => {
    vi.mocked(downloadBlob).mockResolvedValue(false);
    stubNetwork([['/slik/generate-txt-folder', zip()]]);
    draw();
    fireEvent.click(screen.getByRole('button', { name: 'Generate ZIP' }));
    await waitFor(() => expect(downloadBlob).toHaveBeenCalled());
    await screen.findByText('Klik tombol Generate untuk membuat dan mengunduh file laporan bulanan (.zip).');
    expect(useAlertStore.getState().alert).toBeNull();
  });
});
