// @vitest-environment jsdom
// The desk's parts come in a file of their own: a start with an account shows the start screen
// until they are in (never the frame without its desk), the first-run page never asks for them.
import { act, cleanup, render, screen } from '@testing-library/react';
import type { Mailbox } from '../model/types';
import { account, mailboxWith } from '../model/testkit';
import { emptyMailbox } from '../model/mailbox';

vi.hoisted(() => {
  window.matchMedia ??= (() => ({ matches: false, addEventListener() {}, removeEventListener() {} })) as never;
});

const parts = vi.hoisted(() => ({ asked: 0, taken: 0, gate: Promise.resolve(), release: () => {} }));

vi.mock('./mailFrameParts', async () => {
  parts.asked++;
  await parts.gate;
  return {
    MailViews: () => <div>el escritorio</div>,
    BoxWindow: () => null,
    LetterSheet: () => null,
    LetterPanels: () => null,
    // called as a page's frame takes the parts in (the mocked file itself may be kept between tests)
    startShadowSprites: () => {
      parts.taken++;
    },
  };
});

// Each start gets fresh modules: the frame keeps its loaded parts for the page's life.
beforeEach(() => {
  vi.resetModules();
  let release = () => {};
  parts.gate = new Promise<void>((resolve) => (release = resolve));
  parts.release = release;
  parts.asked = 0;
  parts.taken = 0;
  localStorage.clear();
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

  it('a start remembers whether its mailbox has an account, for the next', async () => {
    await startWith(mailboxWith([], { accounts: [account('acc-1')] }));
    expect(localStorage.getItem('pelmora.mailFrame')).toBe('1');
    cleanup();
    await startWith(emptyMailbox());
    expect(localStorage.getItem('pelmora.mailFrame')).toBeNull();
  });

  it.each([
    ['takes them in while its mailbox loads after a start with an account', '1', 1],
    ['waits for the mailbox after the first-run page', null, 0],
  ])('the next start %s', async (_name, hint, taken) => {
    if (hint) localStorage.setItem('pelmora.mailFrame', hint);
    const { loadMailFrameAhead } = await import('./mailFrame');
    loadMailFrameAhead();
    parts.release();
    // the file in, and whatever a frame asked of it taken in
    await import('./mailFrameParts');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(parts.taken).toBe(taken);
  });
});
