import { RegistrationPage, type RegisterKind } from './RegistrationPage';

const HAPUS_TAGIH: RegisterKind = {
  endpoint: '/slik/hapus-tagih-registered',
  heading: 'Daftar Rekening Hapus Tagih (Kondisi 04)',
  empty: 'Tidak ada data rekening Hapus Tagih yang ditemukan.',
  accent: 'green',
  testId: 'slik-hapus-tagih',
};

export function HapusTagihRegistrationPage() {
  return <RegistrationPage kind={HAPUS_TAGIH} />;
}
