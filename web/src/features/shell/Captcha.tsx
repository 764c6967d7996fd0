import { useCallback, useEffect, useRef } from 'react';
import { RefreshCw } from 'lucide-react';

export const CAPTCHA_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
export const CAPTCHA_LENGTH = 5;
const WIDTH = 120;
const HEIGHT = 40;

const rand = (min: number, max: number) => min + Math.random() * (max - min);

// Uniform and independent draws: 256 is a multiple of 32, so every letter is equally likely.
export function drawCode(): string {
  const bytes = new Uint8Array(CAPTCHA_LENGTH);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => CAPTCHA_ALPHABET[b % CAPTCHA_ALPHABET.length]).join('');
}

function paint(canvas: HTMLCanvasElement, code: string): void {
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.fillStyle = '#0f172a';
  ctx.fillRect(0, 0, WIDTH, HEIGHT);
  for (let i = 0; i < 4; i++) {
    ctx.strokeStyle = `rgba(59, 130, 246, ${rand(0.25, 0.5)})`;
    ctx.beginPath();
    ctx.moveTo(rand(0, WIDTH), rand(0, HEIGHT));
    ctx.lineTo(rand(0, WIDTH), rand(0, HEIGHT));
    ctx.stroke();
  }
  ctx.font = 'bold 22px monospace';
  ctx.fillStyle = '#38bdf8';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  const step = WIDTH / 6;
  [...code].forEach((ch, i) => {
    ctx.save();
    ctx.translate(step * (i + 1), HEIGHT / 2);
    ctx.rotate(rand(-0.15, 0.15));
    ctx.fillText(ch, 0, 0);
    ctx.restore();
  });
  for (let i = 0; i < 20; i++) {
    ctx.fillStyle = `rgba(255, 255, 255, ${rand(0, 0.4)})`;
    ctx.fillRect(Math.floor(rand(0, WIDTH)), Math.floor(rand(0, HEIGHT)), 1, 1);
  }
}

export interface CaptchaProps {
  onReady?: (code: string, refresh: () => void) => void;
  onRefresh?: (code: string) => void;
}

export function Captcha({ onReady, onRefresh }: CaptchaProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const callbacks = useRef({ onReady, onRefresh });
  callbacks.current = { onReady, onRefresh };

  const draw = useCallback(() => {
    const code = drawCode();
    if (canvasRef.current) paint(canvasRef.current, code);
    callbacks.current.onRefresh?.(code);
    return code;
  }, []);

  const drawAndAnnounce = useCallback(() => {
    const code = draw();
    callbacks.current.onReady?.(code, draw);
  }, [draw]);

  useEffect(drawAndAnnounce, [drawAndAnnounce]);

  return (
    <div className="flex items-center gap-2">
      <canvas
        ref={canvasRef}
        width={WIDTH}
        height={HEIGHT}
        aria-label="Gambar kode verifikasi"
        className="h-10 w-[120px] select-none rounded-lg border border-slate-700 shadow-inner"
      />
      <button
        type="button"
        title="Refresh Captcha"
        aria-label="Refresh Captcha"
        onClick={drawAndAnnounce}
        className="inline-flex h-10 w-10 items-center justify-center rounded-lg border border-slate-200 bg-white text-slate-500 transition hover:bg-slate-100 hover:text-blue-600 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-300 dark:hover:bg-slate-700"
      >
        <RefreshCw className="h-4 w-4" />
      </button>
    </div>
  );
}
