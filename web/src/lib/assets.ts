// Asset paths work from the server's root; a page opened from a file: origin needs them relative.
export function resolveAssetPath(path: string): string {
  if (!path) return '';
  if (typeof window !== 'undefined' && window.location.protocol === 'file:') return `./${path.replace(/^\/+/, '')}`;
  return path;
}

export function setPageIcon(path: string): void {
  let link = document.querySelector<HTMLLinkElement>('link[rel="icon"]');
  if (!link) {
    link = document.createElement('link');
    link.rel = 'icon';
    document.head.appendChild(link);
  }
  link.href = resolveAssetPath(path);
}
