// @vitest-environment jsdom
// Sonner comes with the first toast: the toasts raised before it is in must still show, once.
import './testStoreEnv';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { message } from '../model/testkit';
import { showToast } from '../store/port';
import { baseMailbox, testEnv } from '../store/testEnv';
import { Toasts } from './Toasts';

afterEach(cleanup);

describe('the toast area', () => {
  it('shows the toasts raised before its library came, then each new one, every one once', async () => {
    render(<Toasts />);
    act(() => {
      showToast({ tone: 'error', title: 'Antes de cargar' });
      showToast({ tone: 'info', title: 'También antes' });
    });
    expect(await screen.findByText('Antes de cargar', {}, { timeout: 10_000 })).toBeTruthy();
    expect(screen.getAllByText('También antes')).toHaveLength(1);
    act(() => {
      showToast({ tone: 'success', title: 'Después', description: 'con detalle' });
    });
    expect(await screen.findByText('Después', {}, { timeout: 10_000 })).toBeTruthy();
    expect(screen.getByText('con detalle')).toBeTruthy();
    expect(screen.getAllByText('Antes de cargar')).toHaveLength(1);
  });

  it("puts trashed mail back where it was when the toast's Deshacer is pressed", async () => {
    const { mail } = testEnv(baseMailbox([message('a', { folder: 'box', boxId: 'box-1' }), message('b')]));
    await mail.getState().init();
    render(<Toasts />);
    act(() => mail.getState().askDelete(['a', 'b']));
    expect(mail.getState().mailbox!.messages.map((m) => m.folder)).toEqual(['trash', 'trash']);
    expect(await screen.findByText('2 correos a la papelera', {}, { timeout: 10_000 })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Deshacer' }));
    expect(mail.getState().mailbox!.messages.map((m) => [m.folder, m.boxId])).toEqual([
      ['box', 'box-1'],
      ['inbox', undefined],
    ]);
    expect(mail.getState().lastTrash).toBeNull();
    // The pressed toast leaves on a timer of its own: gone before the page is.
    await waitFor(() => expect(screen.queryByText('2 correos a la papelera')).toBeNull(), { timeout: 10_000 });
  });
});
