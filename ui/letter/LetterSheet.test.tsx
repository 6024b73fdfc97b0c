// @vitest-environment jsdom
import '../app/testStoreEnv';
import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { renderViews } from '../components/renderViews';
import { mailboxWith, message } from '../model/testkit';
import type { ViewState } from '../views/port';
import { LetterSheet } from './LetterSheet';

afterEach(cleanup);
// The letter view is fetched the first time a letter opens; loaded ahead so the checks need not wait for it.
// The letter view is a chunk of its own; its first transform is slow on a busy machine.
beforeAll(async () => {
  await import('./LetterView');
}, 60_000);

function drawSheet(over: Record<string, unknown> = {}) {
  const view = renderViews(<LetterSheet />, mailboxWith([message('m1', { subject: 'Hola' })]), { openId: 'm1', revealId: 'm1', ...over } as Partial<ViewState>);
  return view;
}

describe('the letter sheet', () => {
  it('waits for the opening delay before it shows', async () => {
    const { store } = drawSheet({ revealId: null });
    expect(screen.queryByTestId('letter-sheet')).toBeNull();
    act(() => store.setState({ revealId: 'm1' } as Partial<ViewState>));
    expect((await screen.findByTestId('letter-subject', {}, { timeout: 5000 })).textContent).toBe('Hola');
  });

  it.each([
    ['the back button', async () => fireEvent.click(await screen.findByText('Volver al escritorio'))],
    ['the veil', () => fireEvent.click(screen.getByTestId('letter-veil'))],
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
  ])('closes with %s', async (_how, press) => {
    const open = vi.fn();
    drawSheet({ open });
    await press();
    expect(open).toHaveBeenCalledWith(null);
  });

  it('Escape leaves it open while compose is; "s" stars and "e" archives and closes', () => {
    const open = vi.fn();
    const toggleStar = vi.fn();
    const archive = vi.fn();
    drawSheet({ open, toggleStar, archive, composeOpen: true });
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(open).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: 's' });
    fireEvent.keyDown(window, { key: 's', ctrlKey: true });
    expect(toggleStar).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(window, { key: 'e' });
    expect(archive).toHaveBeenCalledWith(['m1']);
    expect(open).toHaveBeenCalledWith(null);
  });
});
