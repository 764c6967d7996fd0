// The Vite set-up of the test-only pages: built from the page's own sources and styles into a
// scratch folder named by --outDir (run from web/), never into web/dist.
import { defineConfig, type UserConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from 'tailwindcss';
import autoprefixer from 'autoprefixer';
import path from 'node:path';
import pageTailwind from '../../tailwind.config.js';

const web = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');

/** The config of the test page whose index.html lies in `dir`. */
export function testPageConfig(dir: string): UserConfig {
  return defineConfig({
    root: dir,
    base: './',
    publicDir: false,
    plugins: [react()],
    resolve: { alias: { '@': path.join(web, 'src') } },
    css: {
      postcss: {
        plugins: [
          tailwindcss({ ...pageTailwind, content: [path.join(web, 'src/**/*.{ts,tsx}'), path.join(dir, '*.{html,tsx}')] }),
          autoprefixer(),
        ],
      },
    },
    build: { sourcemap: false, chunkSizeWarningLimit: 4000 },
    logLevel: 'warn',
  });
}
