// @vitest-environment jsdom
import '../app/testStoreEnv';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { I18nProvider } from '../i18n/I18nProvider';
import { replyDraft } from '../model/replyDraft';
import { account, mailboxWith, message } from '../model/testkit';
import type { Contact } from '../model/types';
import { toastLog } from '../store/port';
import { testEnv } from '../store/testEnv';
import { ComposePanel } from './ComposePanel';
import { ComposeStoreContext, type ComposeStoreApi } from './port';

beforeAll(() => {
  window.matchMedia ??= (() => ({ matches: true, addEventListener() {}, removeEventListener() {} })) as never;
});
beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

async function panel(draftCloseMode: 'ask' | 'auto', contacts: Contact[] = [], mode: 'dock' | 'floating' = 'dock') {
  const stored = mailboxWith([], {
    accounts: [account('acc-1')],
    contacts,
    templates: [{ id: 'tpl-1', name: 'Saludo', subject: '', body: 'Hola {{nombre}}' }],
  });
  stored.settings = { ...stored.settings, draftCloseMode };
  const t = testEnv(stored);
  await t.mail.getState().init();
  t.mail.getState().openCompose();
  const closed = vi.fn();
  const api: ComposeStoreApi = t.mail;
  render(
    <I18nProvider language="es">
      <ComposeStoreContext.Provider value={api}>
        <ComposePanel mode={mode} onClosed={closed} />
      </ComposeStoreContext.Provider>
    </I18nProvider>,
  );
  return { t, closed };
}

describe('the compose panel', () => {
  it('saves by itself 900 ms after the last change in "auto" mode, once', async () => {
    const { t } = await panel('auto');
    const autosave = vi.spyOn(t.mail.getState(), 'autosaveDraft');
    t.mail.setState({ autosaveDraft: autosave } as never);
    fireEvent.change(screen.getByTestId('compose-subject'), { target: { value: 'Hola' } });
    await act(async () => vi.advanceTimersByTimeAsync(500));
    fireEvent.change(screen.getByTestId('compose-subject'), { target: { value: 'Hola de nuevo' } });
    await act(async () => vi.advanceTimersByTimeAsync(899));
    expect(autosave).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(autosave).toHaveBeenCalledTimes(1);
    expect(t.mail.getState().mailbox!.messages[0]).toMatchObject({ folder: 'drafts', subject: 'Hola de nuevo' });
    await act(async () => vi.advanceTimersByTimeAsync(2000));
    expect(autosave).toHaveBeenCalledTimes(1);
  });

  it('closes only the template panel on Escape, then asks before closing a letter with text', async () => {
    const { closed } = await panel('ask');
    fireEvent.change(screen.getByTestId('compose-subject'), { target: { value: 'Algo' } });
    fireEvent.click(screen.getByTestId('compose-template-button'));
    expect(screen.getByTestId('compose-templates')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByTestId('compose-templates')).toBeNull();
    expect(screen.queryByTestId('compose-close-dialog')).toBeNull();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.getByTestId('compose-close-dialog').textContent).toContain('¿Guardar en borradores?');
    fireEvent.click(screen.getByText('Seguir escribiendo'));
    expect(closed).not.toHaveBeenCalled();
  });

  it('suggests contacts in To, completes the chosen one and saves a new address under its offered name', async () => {
    const c = (name: string, email: string): Contact => ({ id: `c-${email}`, name, email, hue: 0 });
    const { t } = await panel('ask', [c('Julián', 'mar@x.test'), c('Marta Ruiz', 'marta@x.test'), c('Omar', 'o@x.test')]);
    const to = screen.getByTestId('compose-to') as HTMLInputElement;
    fireEvent.change(to, { target: { value: 'mar' } });
    expect(screen.getAllByRole('option').map((o) => o.querySelector('strong')!.textContent)).toEqual(['Marta Ruiz', 'Julián', 'Omar']);
    fireEvent.keyDown(to, { key: 'ArrowDown' });
    fireEvent.keyDown(to, { key: 'Enter' });
    expect(to.value).toBe('mar@x.test, ');
    fireEvent.change(to, { target: { value: 'mar@x.test, mar' } });
    expect(screen.getAllByRole('option').map((o) => o.querySelector('strong')!.textContent)).toEqual(['Marta Ruiz', 'Omar']);
    fireEvent.change(to, { target: { value: 'mar@x.test, abc@nuevo.test' } });
    expect(screen.queryByText('Guardar en contactos')).toBeNull();
    fireEvent.change(to, { target: { value: 'mar@x.test, lola.flores@nuevo.test' } });
    fireEvent.mouseDown(screen.getByText('Guardar en contactos'));
    const name = screen.getByDisplayValue('Lola Flores');
    fireEvent.mouseDown(name.parentElement!.querySelector('button')!);
    expect(t.mail.getState().mailbox!.contacts.map((x) => [x.name, x.email])).toContainEqual(['Lola Flores', 'lola.flores@nuevo.test']);
  });

  it('sends with Ctrl+Enter and closes without saving once the letter went out', async () => {
    const { t, closed } = await panel('ask');
    fireEvent.change(screen.getByTestId('compose-to'), { target: { value: 'ana@x.test' } });
    await act(async () => {
      fireEvent.keyDown(window, { key: 'Enter', ctrlKey: true });
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(closed).toHaveBeenCalledTimes(1);
    expect(t.mail.getState().composeOpen).toBe(false);
    expect(t.mail.getState().mailbox!.messages.map((m) => [m.folder, m.to[0].email])).toEqual([['sent', 'ana@x.test']]);
  });

  it('refuses to send a letter holding a file above 25 MB, keeps it open and unsealed, and sends it once the file is removed', async () => {
    const { t, closed } = await panel('ask');
    act(() => t.mail.getState().addDraftAttachment({ name: 'video.mp4', size: 30_000_000, kind: 'video', mime: 'video/mp4' }));
    fireEvent.change(screen.getByTestId('compose-to'), { target: { value: 'ana@x.test' } });
    for (const send of [() => fireEvent.click(screen.getByTestId('compose-send')), () => fireEvent.keyDown(window, { key: 'Enter', ctrlKey: true })]) {
      const before = toastLog.length;
      await act(async () => {
        send();
        await vi.advanceTimersByTimeAsync(3000);
      });
      expect(toastLog.slice(before).map((x) => [x.title, x.description])).toEqual([
        ['Este correo no puede salir', 'video.mp4: pasa los 25 MB o no tiene el archivo adentro. Sacalo del correo o volvé a elegirlo.'],
      ]);
      expect([closed.mock.calls.length, t.mail.getState().composeOpen, t.mail.getState().mailbox!.messages.length]).toEqual([0, true, 0]);
      expect(screen.getByTestId('compose-send').hasAttribute('disabled')).toBe(false);
    }
    const chip = screen.getByTestId('compose-attachments').querySelector('li')!;
    expect(chip.className).toBe('is-too-big');
    await act(async () => {
      fireEvent.click(chip.querySelector('button')!);
      fireEvent.click(screen.getByTestId('compose-send'));
      await vi.advanceTimersByTimeAsync(3000);
    });
    expect(closed).toHaveBeenCalledTimes(1);
    expect(t.mail.getState().mailbox!.messages.map((m) => [m.folder, m.attachments.length])).toEqual([['sent', 0]]);
  });

  it('tells at once that an attachment dragged from a letter above 25 MB cannot travel, and names a small one as attached', async () => {
    const { t } = await panel('ask', [], 'floating');
    const drop = (a: object) => {
      const dataTransfer = { files: [], getData: (type: string) => (type === 'application/x-pelmora-attachment' ? JSON.stringify(a) : '') };
      fireEvent.drop(screen.getByTestId('compose-panel'), { dataTransfer });
    };
    const before = toastLog.length;
    act(() => {
      drop({ id: 'att-big', name: 'video.mp4', size: 29_989_273, kind: 'video' });
      drop({ id: 'att-small', name: 'plano.pdf', size: 2_000, kind: 'pdf' });
    });
    expect(toastLog.slice(before).map((x) => [x.tone, x.title, x.description])).toEqual([
      ['warning', 'El archivo pasa los 25 MB: entra al borrador, pero todavía no puede viajar', 'video.mp4'],
      ['success', 'plano.pdf adjuntado', undefined],
    ]);
    expect(t.mail.getState().draft.attachments.map((a) => [a.name, a.sourceId])).toEqual([
      ['video.mp4', 'att-big'],
      ['plano.pdf', 'att-small'],
    ]);
    expect([...screen.getByTestId('compose-attachments').querySelectorAll('li')].map((li) => li.className)).toEqual(['is-too-big', '']);
  });

  it('unfolds the quote of an HTML letter as the letter view shows it: cleaned, formatted, its cid picture in place', async () => {
    const gif = 'data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==';
    const letter = message('html-1', {
      accountId: 'acc-1',
      body: ['Hola en texto'],
      html: '<p><b>Hola</b> <i>con formato</i></p><img alt="logo" src="cid:logo@x"><img alt="pixel" src="https://x.test/p.gif"><script>bad()</script>',
      inline: [{ id: 'logo@x', name: 'logo.gif', mime: 'image/gif', size: 43, data: gif }],
    });
    const t = testEnv(mailboxWith([letter], { accounts: [account('acc-1')] }));
    await t.mail.getState().init();
    t.mail.getState().openCompose(replyDraft({ message: letter, kind: 'reply', own: [], language: 'es' }));
    render(
      <I18nProvider language="es">
        <ComposeStoreContext.Provider value={t.mail}>
          <ComposePanel mode="dock" onClosed={() => {}} />
        </ComposeStoreContext.Provider>
      </I18nProvider>,
    );
    fireEvent.click(screen.getByTestId('compose-quote').querySelector('button')!);
    await act(async () => vi.advanceTimersByTimeAsync(50));
    const root = screen.getByTestId('compose-quote').querySelector('.compose-quote-html')!.shadowRoot!;
    const pictures = Object.fromEntries([...root.querySelectorAll('img')].map((i) => [i.alt, i.getAttribute('src') ?? '']));
    expect(pictures.logo).toBe(gif);
    expect(pictures.pixel?.startsWith('https:')).toBe(false);
    expect(root.querySelector('b')?.textContent).toBe('Hola');
    expect(root.querySelector('i')?.textContent).toBe('con formato');
    expect(root.querySelector('script')).toBeNull();
    expect(screen.getByTestId('compose-quote').textContent).not.toContain('Hola en texto');
  });
});
