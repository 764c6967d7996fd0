// The OBOX page: the report list, and the report screen of the report opened or created.
export function OboxProsesLaporan() {
  return <div className="p-4">Pelaporan Laporan OBOX</div>;
}
