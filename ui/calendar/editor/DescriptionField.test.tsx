// @vitest-environment jsdom
import '../../app/testStoreEnv';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { I18nProvider } from '../../i18n';
import { newEventDraft, type EventDraft } from '../../model/eventDraft';
import type { Signature } from '../../model/types';
import { DescriptionField } from './DescriptionField';

const png = (name: string) => new File([new Uint8Array([137, 80, 78, 71])], name, { type: 'image/png' });
const signatures: Signature[] = [
  { id: 'sig-own', name: 'Mía', body: 'Ana', accountId: 'acc-1', isDefault: true, appendOnReply: true },
  { id: 'sig-other', name: 'Ajena', body: 'Otra', accountId: 'acc-2', isDefault: false, appendOnReply: true },
  { id: 'sig-all', name: 'General', body: 'Saludos', isDefault: false, appendOnReply: true },
];

function setUp(description = 'Hola', descriptionHtml = '') {
  const seen: { draft: EventDraft } = { draft: { ...newEventDraft(new Date(2026, 2, 5, 9), 'acc-1', '#123'), description, descriptionHtml } };
  function Holder() {
    const [draft, setDraft] = useState(seen.draft);
    seen.draft = draft;
    return <DescriptionField draft={draft} setDraft={setDraft} signatures={signatures} />;
  }
  const view = render(
    <I18nProvider language="es">
      <Holder />
    </I18nProvider>,
  );
  const box = view.container.querySelector('[data-description]') as HTMLElement;
  return { seen, view, box };
}

describe('the description field', () => {
  it('a picked picture goes into the text and the event; a vector one is left out', async () => {
    const { seen, view, box } = setUp();
    const input = view.container.querySelector('[data-event-picture-input]') as HTMLInputElement;
    await act(async () => void fireEvent.change(input, { target: { files: [png('plano.png'), new File(['<svg/>'], 'x.svg', { type: 'image/svg+xml' })] } }));
    await waitFor(() => expect(seen.draft.descriptionImages.map((p) => p.id)).toEqual(['img-1']));
    expect(seen.draft.descriptionImages[0]).toMatchObject({ name: 'plano.png', mime: 'image/png', data: expect.stringMatching(/^data:image\/png;base64,/) });
    expect(box.querySelectorAll('img[data-inline-id="img-1"]')).toHaveLength(1);
    expect(seen.draft.description).toBe('Hola\n[cid:img-1]');
    expect(seen.draft.descriptionHtml).toContain('data-inline-id="img-1"');
  });

  it('the signature picker offers the account’s and the shared signatures and puts one in the text', async () => {
    const { seen, box } = setUp();
    fireEvent.click(screen.getByRole('button', { name: 'Insertar la firma' }));
    const offered = (await screen.findAllByRole('button')).map((b) => b.textContent);
    expect(offered).toEqual(expect.arrayContaining(['Mía', 'General']));
    expect(offered).not.toContain('Ajena');
    fireEvent.click(screen.getByRole('button', { name: 'General' }));
    expect(box.querySelector('[data-signature="sig-all"]')).toBeTruthy();
    expect(seen.draft.description).toBe('Hola\n-- \nSaludos');
  });

  it.each([
    ['plain text from an invitation stays text', '<img src=x onerror="window.__ran = 1">\n<b>Sala</b> & "B"', ''],
    [
      'stored HTML loses what would run or fetch',
      '',
      '<p onclick="window.__ran = 1">Sala<script>window.__ran = 1</script><img src="https://tracker.example/p.gif"></p>',
    ],
  ])('%s in the editor', (_what, description, html) => {
    const { seen, box } = setUp(description, html);
    expect(box.querySelectorAll('script, [onclick], [onerror], b, img[src^="http"], img[src="x"]')).toHaveLength(0);
    expect(box.textContent).toContain(description ? '<img src=x onerror="window.__ran = 1">' : 'Sala');
    fireEvent.input(box);
    expect(seen.draft.description).toBe(description ? '<img src=x onerror="window.__ran = 1">\n<b>Sala</b> & "B"' : 'Sala');
    expect((window as { __ran?: number }).__ran).toBeUndefined();
  });

  it('attached files are listed and each can be removed', async () => {
    const { seen, view } = setUp();
    const input = view.container.querySelector('[data-event-file-input]') as HTMLInputElement;
    await act(
      async () => void fireEvent.change(input, { target: { files: [new File(['%PDF'], 'orden.pdf', { type: 'application/pdf' }), new File(['x'], 'notas')] } }),
    );
    await waitFor(() => expect(seen.draft.attachments.map((a) => a.name)).toEqual(['orden.pdf', 'notas']));
    expect(seen.draft.attachments.map((a) => [a.id.replace(/\d{13}/, 'T'), a.mime, a.size])).toEqual([
      ['att-event-T-0', 'application/pdf', 4],
      ['att-event-T-1', 'application/octet-stream', 1],
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Quitar el adjunto: orden.pdf' }));
    expect(seen.draft.attachments.map((a) => a.name)).toEqual(['notas']);
  });
});
