// The SAFT endpoints, each with the words its failure shows when the server gives none.
import { eventCall, eventUrl } from '../eventApi';

const q = (id: string) => ({ id });

export const saftApi = {
  getConfig: () => eventCall<Record<string, string> | null>('saft', 'config', { failure: 'Gagal mengambil konfigurasi parameter SAFT' }),
  getList: async <T,>() => (await eventCall<T[] | null>('saft', 'list', { failure: 'Gagal mengambil daftar laporan SAFT' })) ?? [],
  getDetail: <T,>(id: string) => eventCall<T>('saft', 'detail', { query: q(id), failure: 'Gagal mengambil detail laporan SAFT' }),
  save: (body: unknown) => eventCall<{ id?: string } | null>('saft', 'save', { body, failure: 'Gagal menyimpan laporan SAFT' }),
  delete: (id: string) => eventCall('saft', 'delete', { method: 'DELETE', query: q(id), failure: 'Gagal menghapus laporan SAFT' }),
  uploadDoc: <T,>(body: unknown) => eventCall<T>('saft', 'upload-doc', { body, failure: 'Gagal mengunggah dokumen SAFT' }),
  deleteDoc: (id: string) => eventCall('saft', 'delete-doc', { method: 'DELETE', query: q(id), failure: 'Gagal menghapus dokumen SAFT' }),
  generateTxt: <T,>(id: string) => eventCall<T>('saft', 'generate-txt', { query: q(id), failure: 'Gagal generate berkas teks VOZAV SAFT' }),
  zipUrl: (id: string) => eventUrl('saft', 'download-zip', q(id)),
};
