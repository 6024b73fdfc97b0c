// @vitest-environment jsdom
// The desk's parts come in a file of their own: a start with an account shows the start screen
// until they are in (never the frame without its desk), the first-run page never asks for them.
import { act, render, screen } from '@testing-library/react';
import type { Mailbox } from '../model/types';
import { account, mailboxWith } from '../model/testkit';
import { emptyMailbox } from '../model/mailbox';

vi.hoisted(() => {
  window.matchMedia ??= (() => ({ matches: false, addEventListener() {}, removeEventListener() {} })) as never;
});

const parts = vi.hoisted(() => ({ asked: 0, gate: Promise.resolve(), release: () => {} }));

vi.mock('./mailFrameParts', async () => {
  parts.asked++;
  await parts.gate;
  return {
    MailViews: () => <div>el escritorio</div>,
    BoxWindow: () => null,
    LetterSheet: () => null,
    LetterPanels: () => null,
    startShadowSprites: () => {},
  };
});

// Each start gets fresh modules: the frame keeps its loaded parts for the page's life.
beforeEach(() => {
  vi.resetModules();
  let release = () => {};
  parts.gate = new Promise<void>((resolve) => (release = resolve));
  parts.release = release;
  parts.asked = 0;
});

async function startWith(mailbox: Mailbox) {
  await import('./testStoreEnv');
  const { mailStore } = await import('../store/port');
  const { lockStore } = await import('../lock/lockStore');
  const { Root } = await import('./Root');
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

  it('the first-run page draws without them and does not ask for them', async () => {
    await startWith(emptyMailbox());
    expect(document.querySelector('.shell')).not.toBeNull();
    expect(screen.queryByTestId('startup')).toBeNull();
    expect(parts.asked).toBe(0);
  });
});
