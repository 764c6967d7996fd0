import { fireEvent, render, screen } from '@testing-library/react';
import { FormErrorBoundary } from '@/components/FormErrorBoundary';
import { LoaderOverlay } from '@/components/LoaderOverlay';
import { Section } from '@/components/Section';

function Form({ broken }: { broken: boolean }) {
  if (broken) throw new Error('kolom tidak dikenal');
  return <p>form baik</p>;
}

beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
afterEach(() => vi.restoreAllMocks());

test('a form that fails to draw is replaced by the warning; switching tabs recovers', () => {
  const { rerender } = render(
    <FormErrorBoundary tabKey="a">
      <Form broken />
    </FormErrorBoundary>,
  );
  expect(screen.getByText('Form gagal ditampilkan')).toBeInTheDocument();
  expect(screen.getByText('kolom tidak dikenal')).toBeInTheDocument();
  rerender(
    <FormErrorBoundary tabKey="b">
      <Form broken={false} />
    </FormErrorBoundary>,
  );
  expect(screen.getByText('form baik')).toBeInTheDocument();
});

test('"Coba Lagi" draws the content again', () => {
  let broken = true;
  const Flaky = () => <Form broken={broken} />;
  render(
    <FormErrorBoundary tabKey="a">
      <Flaky />
    </FormErrorBoundary>,
  );
  broken = false;
  fireEvent.click(screen.getByText('Coba Lagi'));
  expect(screen.getByText('form baik')).toBeInTheDocument();
});

test.each([
  [undefined, ['bg-white', 'dark:bg-slate-800/70'], 'none'],
  ['bg-amber-50 dark:bg-amber-900/20', ['bg-amber-50', 'dark:bg-amber-900/20'], 'dark:bg-slate-800/70'],
])('Section with color %j has classes %j and not %j', (color, classes, absent) => {
  render(
    <Section id="bagian-a" title="Data Debitur" color={color}>
      isi
    </Section>,
  );
  const section = screen.getByRole('heading', { name: 'Data Debitur' }).closest('section')!;
  expect(section.id).toBe('bagian-a');
  for (const c of classes) expect(section).toHaveClass(c);
  expect(section).not.toHaveClass(absent);
});

test.each([
  [{}, 'Memproses data...', 'absolute'],
  [{ text: 'Memvalidasi Sesi Masuk...', absolute: false }, 'Memvalidasi Sesi Masuk...', 'fixed'],
])('LoaderOverlay %j', (props, text, position) => {
  render(<LoaderOverlay {...props} />);
  expect(screen.getByRole('status')).toHaveTextContent(text);
  expect(screen.getByRole('status')).toHaveClass(position);
});
