// Builds the data-kit test page (index.html beside this file) with the page's
// own sources and styles. Run from web/ with --outDir naming a scratch folder: never web/dist.
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from 'tailwindcss';
import autoprefixer from 'autoprefixer';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import pageTailwind from '../../../tailwind.config.js';

const kit = path.dirname(fileURLToPath(import.meta.url));
const web = path.resolve(kit, '../../..');

export default defineConfig({
  root: kit,
  base: './',
  publicDir: false,
  plugins: [react()],
  resolve: { alias: { '@': path.join(web, 'src') } },
  css: {
    postcss: {
      plugins: [
        tailwindcss({ ...pageTailwind, content: [path.join(web, 'src/**/*.{ts,tsx}'), path.join(kit, '*.{html,tsx}')] }),
        autoprefixer(),
      ],
    },
  },
  build: { sourcemap: false, chunkSizeWarningLimit: 4000 },
  logLevel: 'warn',
});
