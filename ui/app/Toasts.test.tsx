// @vitest-environment jsdom
// Sonner comes with the first toast: the toasts raised before it is in must still show, once.
import './testStoreEnv';
import { act, render, screen } from '@testing-library/react';
import { showToast } from '../store/port';
import { Toasts } from './Toasts';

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
});
