import { defineConfig } from 'vite';
import tailwindcss from '@tailwindcss/vite';

// The page is served from memory by the shell under a CSP without inline scripts,
// so the build must emit external module files only.
export default defineConfig({
  base: './',
  plugins: [tailwindcss()],
  esbuild: { jsx: 'automatic' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: 'es2022',
  },
  test: {
    globals: true,
    environment: 'node',
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules', 'dist', 'e2e'],
    // Component tests on a loaded two-core machine can pass five seconds; a real hang still fails.
    testTimeout: 20_000,
  },
});
