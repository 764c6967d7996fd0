import { render, screen, waitFor } from '@testing-library/react';
import { json, stubNetwork } from '../fetchStub';
import { FormCompareBar } from '@/features/lapbul/FormCompareBar';
import { findForm } from '@/features/lapbul/lapbulForms';

afterEach(() => vi.unstubAllGlobals());

const reply = (rows: Array<Record<string, string>>, total = rows.length) => json({ success: true, total, rows });

describe('Form comparison bar', () => {
  it("counts new, removed and changed accounts of Form 0600 against last month's report by account number", async () => {
    const nov = [
      { id: '1', no_rekening: 'A', baki_debet: '100.00', flag_detail: 'D01' },
      { id: '2', no_rekening: 'B', baki_debet: '200.00', flag_detail: 'D01' },
      { id: '3', no_rekening: 'C', baki_debet: '300.00', flag_detail: 'D01' },
    ];
    const dec = [
      { id: '9', no_rekening: ' A ', baki_debet: '100.00', flag_detail: 'X' },
      { id: '10', no_rekening: 'B', baki_debet: '250.00', flag_detail: 'D01' },
      { id: '11', no_rekening: 'D', baki_debet: '1.00', flag_detail: 'D01' },
      { id: '12', no_rekening: 'E', baki_debet: '1.00', flag_detail: 'D01' },
    ];
    const net = stubNetwork([
      ['prefixTable=202511_0', reply(nov)],
      ['prefixTable=202512_0', reply(dec)],
    ]);
    render(<FormCompareBar form={findForm('form0600')!} prefixTable="202512_0" previousPrefix="202511_0" reloadKey={0} />);
    const added = await screen.findByTitle('Klik untuk melihat data baru dibanding bulan lalu', undefined, { timeout: 3000 });
    await waitFor(() => expect(added.textContent?.replace(/\D/g, '')).toBe('2'));
    expect(screen.getByTitle('Klik untuk melihat data yang terhapus dibanding bulan lalu').textContent?.replace(/\D/g, '')).toBe('1');
    expect(screen.getByTitle('Klik untuk melihat data yang berubah nilainya dibanding bulan lalu').textContent?.replace(/\D/g, '')).toBe('1');
    expect(net.seen.every((r) => new URL(r.url).searchParams.get('noJoin') === 'true')).toBe(true);
  });

  it('names a form over the ceiling with its count and reads no rows; without last month says so', async () => {
    const net = stubNetwork([['/lapbul/form1100?', reply([{ id: '1', no_rekening: 'A' }], 200_000)]]);
    const { unmount } = render(<FormCompareBar form={findForm('form1100')!} prefixTable="202512_0" previousPrefix="202511_0" reloadKey={0} />);
    await screen.findByText('Form 1100 terlalu besar untuk dibandingkan di sini: 200.000 baris (batas 100.000 baris per bulan).');
    expect(net.seen).toHaveLength(1);
    unmount();
    render(<FormCompareBar form={findForm('form1100')!} prefixTable="202512_0" previousPrefix={undefined} reloadKey={0} />);
    expect(screen.getByText('Tidak ada laporan bulan lalu untuk dibandingkan.')).toBeTruthy();
    expect(net.seen).toHaveLength(1);
  });
});

describe('Form comparison bar after an edit', () => {
  const nov = [
    { id: '1', no_rekening: 'A', baki_debet: '100.00' },
    { id: '2', no_rekening: 'B', baki_debet: '200.00' },
  ];
  const decBefore = [
    { id: '7', no_rekening: 'A', baki_debet: '100.00' },
    { id: '8', no_rekening: 'B', baki_debet: '200.00' },
  ];
  const decAfter = [
    { id: '7', no_rekening: 'A', baki_debet: '150.00' },
    { id: '8', no_rekening: 'B', baki_debet: '200.00' },
  ];
  const changed = () => screen.getByTitle('Klik untuk melihat data yang berubah nilainya dibanding bulan lalu').textContent?.replace(/\D/g, '');
  const months = (seen: Array<{ url: string }>) => seen.map((r) => new URL(r.url).searchParams.get('prefixTable'));

  it("reads only this month again after an edit and counts the edited row; a reload reads both", async () => {
    let dec = decBefore;
    const net = stubNetwork([
      ['prefixTable=202511_0', reply(nov)],
      ['prefixTable=202512_0', () => reply(dec)],
    ]);
    const form = findForm('form0600')!;
    const { rerender } = render(<FormCompareBar form={form} prefixTable="202512_0" previousPrefix="202511_0" reloadKey={0} editKey={0} />);
    await screen.findByTitle('Klik untuk melihat data yang berubah nilainya dibanding bulan lalu', undefined, { timeout: 3000 });
    await waitFor(() => expect(changed()).toBe('0'));
    expect(new Set(months(net.seen))).toEqual(new Set(['202511_0', '202512_0']));

    const before = net.seen.length;
    dec = decAfter;
    rerender(<FormCompareBar form={form} prefixTable="202512_0" previousPrefix="202511_0" reloadKey={0} editKey={1} />);
    await waitFor(() => expect(changed()).toBe('1'), { timeout: 3000 });
    const afterEdit = net.seen.slice(before);
    expect(afterEdit.length).toBeGreaterThan(0);
    expect(months(afterEdit).every((m) => m === '202512_0')).toBe(true);

    const beforeReload = net.seen.length;
    rerender(<FormCompareBar form={form} prefixTable="202512_0" previousPrefix="202511_0" reloadKey={1} editKey={1} />);
    await waitFor(() => expect(new Set(months(net.seen.slice(beforeReload)))).toEqual(new Set(['202511_0', '202512_0'])), { timeout: 3000 });
  });

  it('an edit of a form over the ceiling last month sends no request at all', async () => {
    const net = stubNetwork([['/lapbul/form1100?', reply([{ id: '1', no_rekening: 'A' }], 200_000)]]);
    const form = findForm('form1100')!;
    const { rerender } = render(<FormCompareBar form={form} prefixTable="202512_0" previousPrefix="202511_0" reloadKey={0} editKey={0} />);
    await screen.findByText(/^Form 1100 terlalu besar/);
    expect(net.seen).toHaveLength(1);
    rerender(<FormCompareBar form={form} prefixTable="202512_0" previousPrefix="202511_0" reloadKey={0} editKey={1} />);
    await screen.findByText(/^Form 1100 terlalu besar/);
    expect(net.seen).toHaveLength(1);
  });
});
