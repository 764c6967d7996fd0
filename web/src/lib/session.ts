// The auth store registers itself here so that the request code in lib/ can read the token and
// end the session without importing the stores (which themselves send requests through lib/).

interface SessionHooks {
  getToken: () => string | undefined;
  onSessionExpired: () => void;
}

let hooks: SessionHooks = { getToken: () => undefined, onSessionExpired: () => {} };

export function registerSession(next: SessionHooks): void {
  hooks = next;
}

export function currentToken(): string | undefined {
  return hooks.getToken() || undefined;
}

export function sessionExpired(): void {
  hooks.onSessionExpired();
}
