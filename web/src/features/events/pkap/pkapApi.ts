// The PKAP/EKAP endpoints; deletes are POSTs with the id in the query.
import { eventCall, eventUrl } from '../eventApi';

const q = (id: string) => ({ id });

export const pkapApi = {
  getConfig: () => eventCall<Record<string, string> | null>('pkap', 'config', { failure: 'Gagal mengambil konfigurasi parameter PKAP/EKAP' }),
  getList: async <T,>() => (await eventCall<T[] | null>('pkap', 'list', { failure: 'Gagal mengambil daftar laporan PKAP/EKAP' })) ?? [],
  getDetail: <T,>(id: string) => eventCall<T>('pkap', 'detail', { query: q(id), failure: 'Gagal mengambil detail laporan PKAP/EKAP' }),
  save: (body: unknown) => eventCall<{ id?: string } | null>('pkap', 'save', { body, failure: 'Gagal menyimpan laporan PKAP/EKAP' }),
  delete: (id: string) => eventCall('pkap', 'delete', { method: 'POST', query: q(id), failure: 'Gagal menghapus laporan PKAP/EKAP' }),
  uploadDoc: <T,>(laporanId: string, file: File) => {
    const form = new FormData();
    form.append('laporan_id', laporanId);
    form.append('kode_form', '0102');
    form.append('nama_dokumen', file.name);
    form.append('file', file);
    return eventCall<T>('pkap', 'upload-doc', { form, failure: 'Gagal mengunggah dokumen PDF' });
  },
  deleteDoc: (id: string) => eventCall('pkap', 'delete-doc', { query: q(id), body: { id }, failure: 'Gagal menghapus dokumen PDF' }),
  generateTxt: async <T,>(id: string) => (await eventCall<T[] | null>('pkap', 'generate-txt', { query: q(id), failure: 'Gagal menghasilkan berkas VOZAV PKAP/EKAP' })) ?? [],
  zipUrl: (id: string) => eventUrl('pkap', 'download-zip', q(id)),
};
