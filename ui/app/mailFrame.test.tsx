// @vitest-environment jsdom
// The desk's parts come in a file of their own: a start with an account shows the start screen
// until they are in (never the frame without its desk), the first-run page never asks for them.
import { act, render, screen } from '@testing-library/react';
import type { Mailbox } from '../model/types';
import { account, mailboxWith } from '../model/testkit';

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
  it('a start with an account keeps the start screen until they are in, then draws the frame with the desk', async () => {
    await startWith(mailboxWith([], { accounts: [account('acc-1')] }));
    expect(parts.asked).toBe(1);
    expect(screen.getByTestId('startup')).toBeTruthy();
    expect(document.querySelector('.shell')).toBeNull();
    await act(async () => {
      parts.release();
      await parts.gate;
    });
    expect(await screen.findByText('el escritorio')).toBeTruthy();
    expect(document.querySelector('.shell')).not.toBeNull();
    expect(screen.queryByTestId('startup')).toBeNull();
  });
});
