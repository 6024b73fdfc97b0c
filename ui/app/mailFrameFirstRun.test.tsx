// @vitest-environment jsdom
// The first-run page draws the main window's frame without the desk's parts and never asks for them.
import { act, render, screen } from '@testing-library/react';
import type { Mailbox } from '../model/types';
import { emptyMailbox } from '../model/mailbox';

vi.hoisted(() => {
  window.matchMedia ??= (() => ({ matches: false, addEventListener() {}, removeEventListener() {} })) as never;
});

const parts = vi.hoisted(() => {
  let release = () => {};
  const gate = new Promise<void>((resolve) => (release = resolve));
  return { asked: 0, gate, release: () => release() };
});

vi.mock('./mailFrameParts', async () => {
  parts.asked++;
  await parts.gate;
  return {
    MailViews: () => <div>el escritorio</div>,
    BoxWindow: () => null,
    LetterSheet: () => null,
    LetterPanels: () => null,
  };
});

import { mailStore } from '../store/port';
import { lockStore } from '../lock/lockStore';
import { Root } from './Root';

async function startWith(mailbox: Mailbox) {
  lockStore.setState({ status: 'unlocked', check: async () => {} } as never);
  mailStore.setState({ init: async () => {}, ready: true, mailbox } as never);
  await act(async () => {
    render(<Root />);
  });
}

describe("the desk's parts", () => {
  it('the first-run page draws without them and does not ask for them', async () => {
    await startWith(emptyMailbox());
    expect(document.querySelector('.shell')).not.toBeNull();
    expect(screen.queryByTestId('startup')).toBeNull();
    expect(parts.asked).toBe(0);
  });
});
