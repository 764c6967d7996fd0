// Short interface sounds (drawer, tab bar, data table), synthesised so the page ships no audio
// files. One audio context for the whole page, made on first use; a sound never throws.

const SWITCH_KEY = 'kuvo_sound_enabled';

let shared: AudioContext | null = null;

function enabled(): boolean {
  try {
    return localStorage.getItem(SWITCH_KEY) !== 'false';
  } catch {
    return true;
  }
}

function context(): AudioContext | null {
  const w = window as unknown as { AudioContext?: typeof AudioContext; webkitAudioContext?: typeof AudioContext };
  const Ctor = w.AudioContext ?? w.webkitAudioContext;
  if (!Ctor) return null;
  shared ??= new Ctor();
  // A context made before any user gesture starts suspended.
  if (shared.state === 'suspended') void shared.resume().catch(() => {});
  return shared;
}

interface Tone {
  type: OscillatorType;
  /** Start frequency, falling exponentially to `toFreq` by `freqEnd` seconds when given. */
  freq: number;
  toFreq?: number;
  freqEnd?: number;
  gain: number;
  /** Seconds after the sound starts at which this tone begins. */
  start: number;
  /** Seconds after the sound starts at which the gain has fallen to 0.001. */
  end: number;
}

function play(tones: Tone[]): void {
  if (!enabled()) return;
  try {
    const ctx = context();
    if (!ctx) return;
    const now = ctx.currentTime;
    for (const t of tones) {
      const osc = ctx.createOscillator();
      const gain = ctx.createGain();
      osc.type = t.type;
      osc.frequency.setValueAtTime(t.freq, now + t.start);
      if (t.toFreq !== undefined) osc.frequency.exponentialRampToValueAtTime(t.toFreq, now + (t.freqEnd ?? t.end));
      gain.gain.setValueAtTime(t.gain, now + t.start);
      gain.gain.exponentialRampToValueAtTime(0.001, now + t.end);
      osc.connect(gain);
      gain.connect(ctx.destination);
      osc.start(now + t.start);
      osc.stop(now + t.end);
    }
  } catch {
    // Sound is a nicety: a missing or refusing audio device changes nothing else.
  }
}

// prettier-ignore
export function playTick(): void {
  play([{ type: 'sine', freq: 800, toFreq: 400, freqEnd: 0.03, gain: 0.04, start: 0, end: 0.03 }]);
}

export const playClick = playTick;

// prettier-ignore
export function playSuccess(): void {
  play([
    { type: 'sine', freq: 587.33, gain: 0.05, start: 0,    end: 0.08 },
    { type: 'sine', freq: 880,    gain: 0.06, start: 0.04, end: 0.14 },
  ]);
}

export function playWarning(): void {
  play([{ type: 'triangle', freq: 320, gain: 0.05, start: 0, end: 0.1 }]);
}
