// The stock of blank passbooks and deposit certificates per office and day.
export function FormEntryBuku() {
  return <div className="p-4">Entry Buku Pelaporan Data OBOX</div>;
}
