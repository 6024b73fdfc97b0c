import { defineConfig, type Plugin } from 'vite';
import tailwindcss from '@tailwindcss/vite';
import { asciiSource } from './shared/asciiSource';

// Scripts leave the build in ASCII (see shared/asciiSource.ts): esbuild escapes what it can,
// the plugin the characters it leaves in regular expressions.
function asciiScripts(): Plugin {
  return {
    name: 'ascii-scripts',
    apply: 'build',
    generateBundle(_options, bundle) {
      for (const file of Object.values(bundle)) if (file.type === 'chunk') file.code = asciiSource(file.code);
    },
  };
}

// The page is served from memory by the shell under a CSP without inline scripts,
// so the build must emit external module files only.
export default defineConfig(({ command }) => ({
  base: './',
  plugins: [tailwindcss(), asciiScripts()],
  // ASCII output for the built files only: tests transform sources with lone surrogates in strings,
  // which esbuild's ASCII output does not carry over.
  esbuild: { jsx: 'automatic', ...(command === 'build' ? { charset: 'ascii' as const } : {}) },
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
    setupFiles: ['./i18n/testLanguages.ts', './shared/testWaits.ts'],
    exclude: ['node_modules', 'dist', 'e2e'],
    // A component test on a loaded two-core machine can take tens of seconds; a real hang still fails.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
}));
