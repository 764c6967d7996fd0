import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { useOutsidePress } from '@/components/outsidePress';

function Popover({ onClosed }: { onClosed: () => void }) {
  const [open, setOpen] = useState(false);
  const box = useOutsidePress<HTMLDivElement>(open, () => {
    setOpen(false);
    onClosed();
  });
  return (
    <div>
      <span>luar</span>
      <div ref={box}>
        <button type="button" onClick={() => setOpen((v) => !v)}>
          buka
        </button>
        {open && <span>isi</span>}
      </div>
    </div>
  );
}

describe('useOutsidePress', () => {
  it('closes on a press outside and only then, and not while shut', () => {
    const onClosed = vi.fn();
    render(<Popover onClosed={onClosed} />);

    fireEvent.mouseDown(screen.getByText('luar'));
    expect(onClosed).not.toHaveBeenCalled();

    fireEvent.click(screen.getByText('buka'));
    fireEvent.mouseDown(screen.getByText('isi'));
    fireEvent.mouseDown(screen.getByText('buka'));
    expect(screen.getByText('isi')).toBeInTheDocument();
    expect(onClosed).not.toHaveBeenCalled();

    fireEvent.mouseDown(screen.getByText('luar'));
    expect(screen.queryByText('isi')).not.toBeInTheDocument();
    expect(onClosed).toHaveBeenCalledTimes(1);

    fireEvent.mouseDown(document.body);
    expect(onClosed).toHaveBeenCalledTimes(1);
  });
});
