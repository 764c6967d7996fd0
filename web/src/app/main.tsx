import { StrictMode, useEffect, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { QueryClientProvider } from '@tanstack/react-query';
import { HashRouter } from 'react-router';
import '@fontsource/inter/400.css';
import '@fontsource/inter/500.css';
import '@fontsource/inter/600.css';
import '@fontsource/inter/700.css';
import '../index.css';
import { installDesktopBridge } from '@/lib/desktopBridge';
import { installDownloadLinks } from '@/lib/downloadLinks';
import { setupApiInterceptor } from '@/lib/interceptor';
import '@/stores/themeStore';
import '@/stores/zoomStore';
import { AppRouter } from './AppRouter';
import { GlobalErrorBoundary } from './GlobalErrorBoundary';
import { createQueryClient } from './queryClient';

// Order matters: each wrapper wraps the ones before it, so the desktop bridge, installed last,
// sees every request, link and window first. Module scope keeps them to one install each.
setupApiInterceptor();
installDownloadLinks();
installDesktopBridge();

const queryClient = createQueryClient();

// The first commit is announced once: whoever waits for the page to be up (the window's own
// checks, a slow machine's first paint) waits for this instead of guessing a time.
function AnnounceFirstRender({ children }: { children: ReactNode }) {
  useEffect(() => {
    if (document.documentElement.dataset.rendered === 'true') return;
    document.documentElement.dataset.rendered = 'true';
    window.dispatchEvent(new Event('rovalt:rendered'));
  }, []);
  return children;
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <AnnounceFirstRender>
      <GlobalErrorBoundary>
        <QueryClientProvider client={queryClient}>
          <HashRouter>
            <AppRouter />
          </HashRouter>
        </QueryClientProvider>
      </GlobalErrorBoundary>
    </AnnounceFirstRender>
  </StrictMode>,
);
