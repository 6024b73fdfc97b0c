// @vitest-environment jsdom
import '../app/testStoreEnv';
import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { renderViews } from '../components/renderViews';
import { mailboxWith, message } from '../model/testkit';
import type { ViewState } from '../views/port';
import { LetterPanels, panelSize } from './LetterPanels';

const layer = { width: 1000, height: 900 };
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get: () => layer.width });
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => layer.height });
});
afterAll(() => {
  delete (HTMLElement.prototype as unknown as Record<string, unknown>).clientWidth;
  delete (HTMLElement.prototype as unknown as Record<string, unknown>).clientHeight;
});
afterEach(cleanup);
// The letter view is fetched the first time a letter opens; loaded ahead so the checks need not wait for it.
// The letter view is a chunk of its own; its first transform is slow on a busy machine.
beforeAll(async () => {
  await import('./LetterView');
}, 60_000);

describe('in-app letter panels', () => {
  it.each([
    [
      { width: 1000, height: 500 },
      { width: 660, height: 476 },
    ],
    [
      { width: 300, height: 200 },
      { width: 320, height: 280 },
    ],
    [
      { width: 2000, height: 2000 },
      { width: 660, height: 660 },
    ],
  ])('a layer of %j gives panels of %j', (size, expected) => {
    expect(panelSize(size)).toEqual(expected);
  });

  it('shows each panel of a message still there, cascaded and stored, stacked by z; Escape closes, dock docks', async () => {
    const moveWindow = vi.fn();
    const closeWindow = vi.fn();
    const dockWindow = vi.fn();
    const focusWindow = vi.fn();
    const letterWindows = [
      { messageId: 'a', at: null, z: 2, native: false, from: null },
      { messageId: 'b', at: { x: 40, y: 30 }, z: 1, native: false, from: null },
      { messageId: 'gone', at: null, z: 3, native: false, from: null },
      { messageId: 'native', at: null, z: 4, native: true, from: null },
    ];
    renderViews(<LetterPanels />, mailboxWith([message('a'), message('b'), message('native')]), {
      letterWindows,
      moveWindow,
      closeWindow,
      dockWindow,
      focusWindow,
    } as Partial<ViewState>);
    const panels = screen.getAllByTestId('letter-panel');
    expect(panels.map((p) => [p.dataset.panel, p.style.left, p.style.top, p.style.zIndex, p.style.width])).toEqual([
      ['a', '24px', '16px', '22', '660px'],
      ['b', '40px', '30px', '21', '660px'],
    ]);
    expect(moveWindow).toHaveBeenCalledWith('a', 24, 16);
    expect(moveWindow).toHaveBeenCalledTimes(1);
    fireEvent.pointerDown(panels[1]);
    expect(focusWindow).toHaveBeenCalledWith('b');
    fireEvent.keyDown(panels[1], { key: 'Escape' });
    expect(closeWindow).toHaveBeenCalledWith('b');
    await waitFor(() => expect(panels[0].querySelector('[data-action="dock"]')).not.toBeNull());
    fireEvent.click(panels[0].querySelector('[data-action="dock"]')!);
    expect(dockWindow).toHaveBeenCalledWith('a');
  });

  it.each([
    [
      'its message changed',
      { messages: [message('a', { subject: 'Nuevo asunto' }), message('b')], open: undefined as string | undefined },
      ['a'],
      'Nuevo asunto',
    ],
    ['its message gone', { messages: [message('b')], open: undefined }, [], null],
    ['a panel opened after the messages changed', { messages: [message('a'), message('c', { subject: 'Otra' })], open: 'c' }, ['a', 'c'], 'Otra'],
  ])('follows the messages while a panel is open: %s', async (_n, change, panels, subject) => {
    const window = (messageId: string, z: number) => ({ messageId, at: null, z, native: false, from: null });
    const mailbox = mailboxWith([message('a'), message('b')]);
    const { store } = renderViews(<LetterPanels />, mailbox, { letterWindows: change.open ? [] : [window('a', 1)], moveWindow: vi.fn() } as Partial<ViewState>);
    act(() => store.setState({ mailbox: { ...mailbox, messages: change.messages } }));
    const opened = change.open;
    if (opened) act(() => store.setState({ letterWindows: [window('a', 1), window(opened, 2)] } as Partial<ViewState>));
    expect(screen.queryAllByTestId('letter-panel').map((p) => p.dataset.panel)).toEqual(panels);
    if (subject) await waitFor(() => expect(screen.getAllByTestId('letter-panel').at(-1)!.textContent).toContain(subject));
  });
});
