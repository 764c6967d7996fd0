// The sign-in screen's wording for a failed login, first matching rule wins.
export function loginErrorMessage(err: unknown): string {
  const text = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
  const status = typeof (err as { status?: unknown })?.status === 'number' ? (err as { status: number }).status : undefined;
  const message = text || 'Terjadi kesalahan tak terduga.';
  const lower = message.toLowerCase();
  if (message.includes('Failed to fetch')) return 'Tidak dapat terhubung ke server ROVALT.';
  if ((err as { fromServer?: unknown })?.fromServer === true && text) return text;
  if (message.includes('HTTP 401') || lower.includes('password salah') || lower.includes('tidak valid') || status === 401) {
    return 'Username atau kata sandi tidak valid.';
  }
  if (message.includes('HTTP 500') || (status !== undefined && status >= 500)) {
    return 'Server pelaporan sedang mengalami kendala pada database.';
  }
  return message;
}

export function greetingFor(hour: number): string {
  if (hour < 11) return 'Selamat Pagi';
  if (hour < 15) return 'Selamat Siang';
  if (hour < 18) return 'Selamat Sore';
  return 'Selamat Malam';
}
