import { RegistrationPage, type RegisterKind } from './RegistrationPage';

const DEBIUS: RegisterKind = {
  endpoint: '/slik/debius-registered',
  heading: 'Daftar Rekening Debius (Hapus Buku)',
  empty: 'Tidak ada data rekening Debius yang ditemukan.',
  accent: 'blue',
  testId: 'slik-debius',
};

export function DebiusRegistrationPage() {
  return <RegistrationPage kind={DEBIUS} />;
}
