// OBOX settings and the account mapping its forms read.
export function OboxSetup() {
  return <div className="p-4">Pengaturan OBOX</div>;
}
