// Each module's calculation run keeps its own words and marks through the shared report run.
import { describe, expect, it } from 'vitest';
import { OBOX_RUN } from '@/features/obox/oboxHitung';
import { SCV_RUN, SKIPPED_UPDATE, UPDATE_DATA, runOutcome as scvOutcome } from '@/features/scv/scvHitung';

const step = { key: 'DN', label: 'Data Nasabah', title: 'Data Nasabah' };

const texts = (run: typeof OBOX_RUN) => [
  run.texts.initial,
  run.texts.starting,
  run.texts.stepRunning(step),
  run.texts.stepStart,
  run.texts.startFailed('HTTP 500'),
  run.texts.stepEnd('error'),
  run.texts.stepEnd('stopped'),
  run.texts.stepEnd('done'),
  run.texts.nothingToStop,
  run.texts.stopped(false),
  run.texts.stopped(true),
];

describe('report step runs', () => {
  it.each([
    [
      'OBOX',
      OBOX_RUN,
      [
        'Siap untuk memulai perhitungan data OBOX...',
        'Menjalankan form OBOX satu per satu...',
        'Memproses Data Nasabah...',
        'Memulai proses...',
        'Gagal memulai proses (HTTP 500)',
        'Form selesai dengan error / kendala.',
        'Form dihentikan.',
        'Form selesai diproses.',
        'Tidak ada proses yang sedang berjalan.',
        'Semua proses OBOX dihentikan oleh pengguna.',
        'Gagal menghentikan sebagian proses.',
      ],
    ],
    [
      'SCV',
      SCV_RUN,
      [
        'Siap untuk memulai perhitungan data SCV...',
        'Menjalankan proses form satu per satu...',
        '⚙️ Memproses Data Nasabah...',
        '🚀 Memulai proses...',
        '❌ Gagal memulai proses (HTTP 500)',
        '❌ Form selesai dengan error / kendala.',
        '⏹️ Form dihentikan.',
        '✅ Form selesai diproses.',
        '⚙️ Tidak ada proses yang sedang berjalan.',
        '🛑 Semua proses dihentikan oleh pengguna.',
        '⚠️ Gagal menghentikan sebagian proses.',
      ],
    ],
  ])('%s keeps its texts', (_module, run, expected) => expect(texts(run)).toEqual(expected));

  it('only SCV guards its data update after a failed form', () => {
    expect(OBOX_RUN.guarded).toBeUndefined();
    expect(SCV_RUN.guarded).toEqual({ keys: [UPDATE_DATA], line: SKIPPED_UPDATE });
  });

  it.each([
    [['done'], false, '✅ Semua form SCV selesai diproses.', 'Semua form perhitungan SCV LPS berhasil diselesaikan dengan sukses.'],
    [['done', 'error'], false, '⚠️ Proses selesai dengan 1 form kendala.', 'Proses perhitungan SCV selesai, namun terdapat 1 form yang mengalami kendala.'],
    [['stopped'], false, '⏹️ Proses selesai, 1 form dihentikan.', 'Proses selesai dengan 1 form dihentikan.'],
    [['error'], true, '⏹️ Proses dihentikan oleh pengguna.', undefined],
  ])('SCV finals %j (user stop %s) end "%s"', (finals, userStopped, status, text) => {
    const o = scvOutcome(finals, userStopped);
    expect([o.status, o.alert?.text]).toEqual([status, text]);
  });
});
