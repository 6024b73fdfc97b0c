// @vitest-environment jsdom
import { toastLog } from '../port';
import { copyText, copyWithToast } from './copy';

const setClipboard = (writeText?: (t: string) => Promise<void>) =>
  Object.defineProperty(navigator, 'clipboard', { value: writeText ? { writeText } : undefined, configurable: true });

afterEach(() => {
  setClipboard(undefined);
  delete (document as { execCommand?: unknown }).execCommand;
});

describe('copyText', () => {
  it('never copies an empty text', async () => {
    const writeText = vi.fn(async () => {});
    setClipboard(writeText);
    expect(await copyText('')).toBe(false);
    expect(writeText).not.toHaveBeenCalled();
  });

  it('uses the clipboard service when it accepts', async () => {
    const writeText = vi.fn(async () => {});
    setClipboard(writeText);
    expect(await copyText('ana@example.test')).toBe(true);
    expect(writeText).toHaveBeenCalledWith('ana@example.test');
  });

  it.each([
    ['refuses', async () => Promise.reject(new Error('denied'))],
    ['is missing', undefined],
  ])('falls back to the copy command through a hidden field when the service %s', async (_n, writeText) => {
    setClipboard(writeText);
    let selected = '';
    (document as { execCommand?: unknown }).execCommand = vi.fn(() => {
      selected = (document.activeElement as HTMLTextAreaElement | null)?.value ?? document.querySelector('textarea')?.value ?? '';
      return true;
    });
    expect(await copyText('factura.pdf')).toBe(true);
    expect(selected).toBe('factura.pdf');
    expect(document.querySelector('textarea')).toBeNull();
  });

  it('answers false when neither way works, and the toast says so', async () => {
    setClipboard(undefined);
    (document as { execCommand?: unknown }).execCommand = () => false;
    expect(await copyWithToast('x', (k) => k)).toBe(false);
    expect(toastLog.at(-1)).toMatchObject({ tone: 'error', title: 'menu.copyFailed' });
    setClipboard(async () => {});
    await copyWithToast('y', (k) => k);
    expect(toastLog.at(-1)).toMatchObject({ tone: 'success', title: 'menu.copied', description: 'y' });
  });
});
