// @vitest-environment jsdom
import '../../app/testStoreEnv';
import { cleanup, fireEvent } from '@testing-library/react';
import { AttachmentOpenGate } from '../../attachments/AttachmentOpenGate';
import { kindGradient, kindHue } from '../../attachments/kinds';
import { installScriptedShell, removeScriptedShell, type ShellCall } from '../../bridge/testing/scriptedShell';
import { renderViews } from '../../components/renderViews';
import { mailboxWith, message } from '../../model/testkit';
import type { Attachment } from '../../model/types';
import { toastLog } from '../port';
import { FileChip } from './FileChip';
import { LinkChip, linkGradient, type LinkChipSize } from './LinkChip';

afterEach(() => {
  cleanup();
  removeScriptedShell();
  toastLog.length = 0;
});

const link = { url: 'https://www.diario.test/notas/hoy', host: 'diario.test', path: '/notas/hoy', hue: 200 };
const plan: Attachment = { id: 'a1', name: 'plano.pdf', mime: 'application/pdf', size: 2048, kind: 'pdf', file: 'data:application/pdf;base64,JVBERi0=' };
const trap: Attachment = { id: 'a2', name: 'factura.pdf.exe', mime: 'application/octet-stream', size: 900, kind: 'other' };

function shell() {
  return installScriptedShell((cmd) => ({ ok: true, value: cmd === 'attachment_cache_write' ? '/cache/a1-plano.pdf' : null }));
}
const commands = (calls: ShellCall[]) => calls.map((c) => c.cmd);

describe('badge colours', () => {
  it.each([
    ['pdf', 4],
    ['sheet', 148],
    ['calendar', 168],
    ['made-up', 214],
  ])('the kind %s takes the hue %i', (kind, hue) => {
    expect(kindHue(kind)).toBe(hue);
    expect(kindGradient(kind)).toBe(`linear-gradient(135deg, hsl(${hue} 52% 48%), hsl(${hue + 30} 50% 33%))`);
  });

  it('a link runs from its hue to 36 degrees on', () => {
    expect(linkGradient(340)).toBe('linear-gradient(135deg, hsl(340 58% 46%), hsl(376 54% 32%))');
  });
});

describe('LinkChip', () => {
  it.each<[LinkChipSize, boolean]>([
    ['xs', false],
    ['sm', false],
    ['md', true],
  ])('size %s names the host and its initial; the path only at md (%s)', (size, withPath) => {
    const { container } = renderViews(<LinkChip link={link} size={size} />, mailboxWith([]));
    const chip = container.querySelector('button')!;
    expect(chip.title).toBe(link.url);
    expect(chip.querySelector('.chip__badge')!.textContent).toBe('D');
    expect(chip.querySelector('.chip__name')!.textContent).toBe('diario.test');
    expect(!!chip.querySelector('.chip__path')).toBe(withPath);
  });

  it('a click hands the address to the opener and does not reach what the chip sits on', async () => {
    const calls = shell();
    const behind = vi.fn();
    const { container } = renderViews(
      <div onClick={behind}>
        <LinkChip link={link} size="xs" />
      </div>,
      mailboxWith([]),
    );
    fireEvent.click(container.querySelector('[data-link-chip]')!);
    await vi.waitFor(() => expect(calls).toContainEqual({ cmd: 'opener:open_url', args: { url: link.url }, key: 'k' }));
    expect(behind).not.toHaveBeenCalled();
  });
});

describe('FileChip', () => {
  it('a click runs its open gesture only', () => {
    const onOpen = vi.fn();
    const behind = vi.fn();
    const { container } = renderViews(
      <div onClick={behind}>
        <FileChip attachment={plan} size="sm" onOpen={onOpen} />
      </div>,
      mailboxWith([]),
    );
    const chip = container.querySelector('[data-file-chip="a1"]')!;
    expect(chip.textContent).toBe('plano.pdf');
    fireEvent.click(chip);
    expect(onOpen).toHaveBeenCalledTimes(1);
    expect(behind).not.toHaveBeenCalled();
  });
});

describe('AttachmentOpenGate', () => {
  it('given only the attachment, finds its letter and opens the file through the system', async () => {
    const calls = shell();
    const letter = message('m1', { attachments: [plan] });
    const { container } = renderViews(<AttachmentOpenGate attachment={plan} size="sm" />, mailboxWith([letter]));
    fireEvent.click(container.querySelector('[data-attachment="a1"]')!);
    await vi.waitFor(() => expect(commands(calls)).toEqual(['attachment_cache_write', 'attachment_open']));
    expect(calls[1].args).toEqual({ id: 'a1', name: 'plano.pdf' });
    await vi.waitFor(() => expect(toastLog.map((t) => t.title)).toEqual(['Bajando el adjunto…', 'Adjunto abierto']));
  });

  it.each(['xs', 'sm', 'md'] as const)('a disguised program at %s says why and never reaches the system', async (size) => {
    const calls = shell();
    const letter = message('m1', { attachments: [trap] });
    const { container } = renderViews(<AttachmentOpenGate attachment={trap} message={letter} size={size} />, mailboxWith([letter]));
    const card = container.querySelector<HTMLElement>('[data-attachment="a2"]')!;
    expect(card.dataset.openable).toBe('false');
    expect(card.textContent).toContain('Peligro');
    expect(card.textContent).toContain('.pdf → .exe');
    fireEvent.click(card);
    fireEvent.keyDown(card, { key: 'Enter' });
    await new Promise((r) => setTimeout(r, 20));
    expect(commands(calls)).toEqual([]);
    expect(toastLog).toEqual([]);
  });

  it('a second click while the file is on its way is ignored', async () => {
    let release = () => {};
    const calls = installScriptedShell(async (cmd) => {
      if (cmd === 'attachment_cache_write') await new Promise<void>((r) => (release = r));
      return { ok: true, value: cmd === 'attachment_cache_write' ? '/cache/a1' : null };
    });
    // an attachment of its own: the window remembers files it has written once
    const sketch = { ...plan, id: 'a3', name: 'boceto.pdf' };
    const letter = message('m1', { attachments: [sketch] });
    const { container } = renderViews(<AttachmentOpenGate attachment={sketch} message={letter} size="lg" />, mailboxWith([letter]));
    const card = container.querySelector('[data-attachment="a3"]')!;
    fireEvent.click(card);
    fireEvent.keyDown(card, { key: ' ' });
    await vi.waitFor(() => expect(commands(calls)).toEqual(['attachment_cache_write']));
    release();
    await vi.waitFor(() => expect(commands(calls)).toEqual(['attachment_cache_write', 'attachment_open']));
  });
});
