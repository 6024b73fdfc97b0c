// @vitest-environment jsdom
import { render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { ShellWindow } from '../../bridge/globals';
import { I18nProvider } from '../../i18n';
import { usePageLanguage } from './usePageLanguage';

const win = window as unknown as ShellWindow;

function recordShell() {
  const posted: { cmd: string; args: Record<string, unknown> }[] = [];
  win.__PELMORA__ = { key: 'k-1', label: 'main' };
  win.webkit = {
    messageHandlers: {
      pelmora: {
        postMessage: async (message: unknown) => {
          posted.push(message as { cmd: string; args: Record<string, unknown> });
          return JSON.stringify({ ok: true, value: null });
        },
      },
    },
  };
  return posted;
}

function Probe() {
  usePageLanguage();
  return null;
}

afterEach(() => {
  delete win.__PELMORA__;
  delete win.webkit;
});

describe('usePageLanguage', () => {
  it('tells the shell the language at start and on each change, and only then', async () => {
    const posted = recordShell();
    const view = render(
      <I18nProvider language="es">
        <Probe />
      </I18nProvider>,
    );
    await waitFor(() => expect(posted).toHaveLength(1));
    view.rerender(
      <I18nProvider language="es">
        <Probe />
      </I18nProvider>,
    );
    view.rerender(
      <I18nProvider language="en">
        <Probe />
      </I18nProvider>,
    );
    await waitFor(() => expect(posted).toHaveLength(2));
    expect(posted).toEqual([
      expect.objectContaining({ cmd: 'app_page_language_set', args: { language: 'es' } }),
      expect.objectContaining({ cmd: 'app_page_language_set', args: { language: 'en' } }),
    ]);
  });
});
