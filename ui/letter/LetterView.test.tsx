// @vitest-environment jsdom
import '../app/testStoreEnv';
import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { installScriptedShell, removeScriptedShell } from '../bridge/testing/scriptedShell';
import { renderViews } from '../components/renderViews';
import { putRule, removeRule } from '../model/operations';
import { mailboxWith, message, person } from '../model/testkit';
import type { Mailbox, Message, PgpStatus, Rule } from '../model/types';
import { toastLog } from '../store/port';
import type { ViewState } from '../views/port';
import { LetterView } from './LetterView';

afterEach(() => {
  cleanup();
  removeScriptedShell();
});

const status = (state: string): PgpStatus => ({ state, signer: 'Ana <ana@example.test>', keyId: null, fingerprint: null, method: 'inline', detail: null });

function draw(
  m: Message,
  over: Partial<ViewState> & Record<string, unknown> = {},
  extra: Message[] = [],
  props: Partial<Parameters<typeof LetterView>[0]> = {},
) {
  const mailbox: Mailbox = mailboxWith([m, ...extra]);
  const onClose = vi.fn();
  const view = renderViews(<LetterView message={m} variant="sheet" onClose={onClose} {...props} />, mailbox, over as Partial<ViewState>);
  return { ...view, onClose };
}

describe('the signature badge', () => {
  const signed = message('m1', {
    signature: status('unknown-key'),
    pgp: { armored: '-----BEGIN PGP SIGNED MESSAGE-----', detached: null },
  });

  it('is checked again each time the letter is shown, and the stored state stays as it was', async () => {
    const verify = vi.fn(async () => status('valid'));
    const { store, unmount } = draw(signed, {}, [], { verify });
    expect(screen.getByText(/Sin verificar/)).toBeTruthy();
    expect(await screen.findByText('Firma válida · Ana <ana@example.test>')).toBeTruthy();
    expect(store.getState().mailbox!.messages[0].signature!.state).toBe('unknown-key');
    unmount();
    draw(signed, {}, [], { verify });
    await screen.findByText(/Firma válida/);
    expect(verify).toHaveBeenCalledTimes(2);
    expect(verify).toHaveBeenCalledWith('-----BEGIN PGP SIGNED MESSAGE-----', null);
  });

  it('keeps the stored state when the check answers nothing', async () => {
    const verify = vi.fn(async () => null);
    draw(signed, {}, [], { verify });
    await act(async () => undefined);
    expect(screen.getByText(/Sin verificar/).getAttribute('title')).toBe('Hay una firma y su clave pública no está en el llavero: no se puede comprobar.');
  });

  it('an encrypted letter shows the notice, no body and no text/HTML toggle, and is never checked', () => {
    const verify = vi.fn(async () => status('valid'));
    draw(message('m2', { body: ['secreto'], html: '<p>secreto</p>', signature: status('encrypted'), pgp: { armored: 'x', detached: null } }), {}, [], {
      verify,
    });
    expect(screen.getByText('Este correo está cifrado')).toBeTruthy();
    expect(screen.queryByText('secreto')).toBeNull();
    expect(screen.queryByText('Ver en texto')).toBeNull();
    expect(verify).not.toHaveBeenCalled();
  });
});

describe('the stamps', () => {
  it('prints the stamps that apply beside the header, large', () => {
    draw(message('m1', { isNewsletter: true }));
    const printed = [...document.querySelectorAll<HTMLElement>('.letter__stamps .stamp')];
    expect(printed.map((s) => s.dataset.stampMotif)).toEqual(['propaganda']);
    expect([printed[0].style.width, printed[0].style.height]).toEqual(['44px', '56px']);
  });
});

describe('the conversation', () => {
  it('a thread of one shows the one-message chip and no strip', () => {
    draw(message('solo', { threadId: 't-solo' }));
    expect(screen.getByText('1 en la conversación')).toBeTruthy();
    expect(screen.queryByTestId('thread-toggle')).toBeNull();
  });

  it('the middle of three is 2 of 3, and the sheet opens another from the list', () => {
    const at = (id: string, day: number) => message(id, { threadId: 't3', date: `2026-01-0${day}T10:00:00.000Z`, subject: `Parte ${id}` });
    const open = vi.fn();
    draw(at('b', 2), { open }, [at('a', 1), at('c', 3)]);
    const toggle = screen.getByTestId('thread-toggle');
    expect(toggle.textContent).toBe('2 de 3 en la conversación');
    fireEvent.click(toggle);
    fireEvent.click(screen.getByText('Parte c'));
    expect(open).toHaveBeenCalledWith('c');
  });
});

describe('the body', () => {
  it('shows a token of a missing picture as its bare id, and a lone picture as a figure', () => {
    const png = 'data:image/png;base64,iVBORw0KGgo=';
    draw(
      message('m1', {
        body: ['[cid:falta@x]', '[cid:foto@x]', 'Mirá [cid:foto@x] acá'],
        inline: [{ id: 'foto@x', name: 'foto.png', mime: 'image/png', size: 2048, data: png, width: 50 }],
      }),
    );
    const text = screen.getByTestId('letter-text');
    expect(text.querySelectorAll('p')[0].textContent).toBe('falta@x');
    const figure = text.querySelector('figure')!;
    expect(figure.querySelector('img')!.getAttribute('style')).toContain('width: 50%');
    expect(figure.querySelector('figcaption')!.textContent).toBe('foto.png · 2 KB');
    expect(text.querySelectorAll('p')[1].querySelector('img.letter__inline-img')).toBeTruthy();
  });

  it('draws subject, sender and body text as text, never as markup', () => {
    const hostile = '<img src=x onerror="window.__pwned=1"><b>hola</b>';
    const { container } = draw(
      message('m1', {
        subject: hostile,
        from: { id: 'x', name: hostile, email: 'x@example.test', hue: 1 },
        body: [hostile],
        preview: hostile,
        html: `<p>Hola</p><script>window.__pwned=1</script><img src="https://tracker.example/p.gif">${hostile}`,
      }),
    );
    expect(screen.getByTestId('letter-subject').textContent).toBe(hostile);
    expect(screen.getByTestId('letter-from').textContent).toBe(`${hostile} · x@example.test`);
    expect(container.querySelector('img[src="x"], img[src^="https:"], script, b')).toBeNull();
    const shadow = screen.getByTestId('letter-html').querySelector('[data-mail-html]')!.shadowRoot!;
    expect(shadow.textContent).toContain('Hola');
    expect(shadow.querySelector('script, [onerror], img[src^="https:"]')).toBeNull();
    fireEvent.click(screen.getByText('Ver en texto'));
    expect(screen.getByTestId('letter-text').textContent).toBe(hostile);
    expect((window as unknown as { __pwned?: number }).__pwned).toBeUndefined();
  });
});

describe('the outbox panels', () => {
  it('a rejected message without attempts shows attempt 1 and no next time', () => {
    draw(message('o1', { folder: 'outbox', sendError: 'rejected', sendDetail: '554 no' }));
    const panel = screen.getByTestId('letter-send-error');
    expect(panel.textContent).toContain('El servidor rechazó el mensaje.');
    expect(panel.textContent).toContain('554 no');
    expect(panel.textContent).toContain('Intento 1 · próximo intento a las —');
  });

  it('retrying toasts the outcome; cancelling a scheduled send toasts and closes', async () => {
    const retrySend = vi.fn(async () => ({ ok: false, code: 'auth' }));
    const cancelScheduled = vi.fn();
    const { onClose } = draw(message('o2', { folder: 'outbox', sendError: 'unreachable', sendAt: '2026-03-20T12:00:00.000Z' }), { retrySend, cancelScheduled });
    await act(async () => {
      fireEvent.click(screen.getByText('Reintentar ahora'));
    });
    expect(retrySend).toHaveBeenCalledWith('o2');
    expect(toastLog.at(-1)).toMatchObject({ tone: 'error', title: 'El correo no salió', description: 'El servidor rechazó el usuario o la clave.' });
    fireEvent.click(screen.getByText('Cancelar el envío'));
    expect(cancelScheduled).toHaveBeenCalledWith(['o2']);
    expect(toastLog.at(-1)).toMatchObject({ title: 'Envío cancelado', description: 'El texto vuelve a Borradores.' });
    expect(onClose).toHaveBeenCalled();
  });

  it('a letter that cannot go is put back among the drafts and opened in compose', () => {
    const calls: string[] = [];
    const cancelScheduled = vi.fn((ids: string[]) => calls.push(`cancel ${ids.join()}`));
    const open = vi.fn((id: string) => calls.push(`open ${id}`));
    const { onClose } = draw(message('o3', { folder: 'outbox', sendError: 'attachments', sendDetail: 'video.mp4' }), { cancelScheduled, open });
    onClose.mockImplementation(() => calls.push('close'));
    fireEvent.click(screen.getByText('Abrir para corregir'));
    expect(calls).toEqual(['cancel o3', 'close', 'open o3']);
  });

  it.each([
    ['opens', true, ['cancel o4', 'window o4', 'close']],
    ['cannot open', false, ['cancel o4', 'window o4', 'close', 'open o4']],
  ])('in a window of its own, hands the letter to a compose window when one %s', async (_name, opened, expected) => {
    const calls: string[] = [];
    const cancelScheduled = vi.fn((ids: string[]) => calls.push(`cancel ${ids.join()}`));
    const open = vi.fn((id: string) => calls.push(`open ${id}`));
    const mendInWindow = vi.fn(async (id: string) => (calls.push(`window ${id}`), opened));
    const { onClose } = draw(message('o4', { folder: 'outbox', sendError: 'attachments' }), { cancelScheduled, open }, [], { mendInWindow });
    onClose.mockImplementation(() => calls.push('close'));
    await act(async () => {
      fireEvent.click(screen.getByText('Abrir para corregir'));
    });
    expect(calls).toEqual(expected);
  });
});

describe('the actions', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 18, 21, 37));
  });
  afterEach(() => vi.useRealTimers());

  it('snoozes until the chosen time computed when the menu opens, then closes', () => {
    const snooze = vi.fn();
    const { onClose } = draw(message('m1'), { snooze });
    fireEvent.click(screen.getByText('Posponer'));
    fireEvent.click(screen.getByText('Más tarde hoy'));
    expect(snooze).toHaveBeenCalledWith(['m1'], new Date(2026, 2, 19, 1, 0));
    expect(onClose).toHaveBeenCalled();
  });

  it('mutes the thread with a quick rule, and a second press deletes it', () => {
    const saveRule = vi.fn();
    const deleteRule = vi.fn();
    const m = message('m1', { subject: 'Viaje', threadId: 'th-v' });
    draw(m, { saveRule, deleteRule });
    fireEvent.click(screen.getByText('Avisos'));
    fireEvent.click(screen.getByText('Silenciar este hilo'));
    const rule = saveRule.mock.calls[0][0];
    expect(rule).toMatchObject({ name: 'Sin avisos · Viaje', conditions: [{ field: 'thread', op: 'is', value: 'th-v' }], actions: [{ kind: 'mute' }] });
    cleanup();
    draw(m, { saveRule, deleteRule, mailbox: mailboxWith([m], { rules: [rule] }) });
    fireEvent.click(screen.getByText('Avisos'));
    expect(screen.getByText('Silenciado')).toBeTruthy();
    fireEvent.click(screen.getByText('Volver a avisar de este hilo'));
    expect(deleteRule).toHaveBeenCalledWith(rule.id);
  });

  it.each([
    ['a letter from someone else', message('m1'), true],
    ['a sent letter', message('m1', { folder: 'sent' }), false],
    ['a letter waiting in the outbox', message('m1', { folder: 'outbox' }), false],
    ["a letter from the user's own address", message('m1', { from: person('ACC-1@example.test', 'Yo') }), false],
  ])('%s offers to unsubscribe: %s', (_case, m, offered) => {
    draw(m);
    expect(!!document.querySelector('[data-action="unsubscribe"]')).toBe(offered);
  });

  it('a reply in a letter window of its own asks for a compose window and says when it failed', async () => {
    const replyInWindow = vi.fn(async () => false);
    const onReplyWindowFailed = vi.fn();
    const openCompose = vi.fn();
    draw(message('m1'), { openCompose }, [], { variant: 'window', replyInWindow, onReplyWindowFailed });
    await act(async () => {
      fireEvent.click(screen.getByText('Responder a todos'));
    });
    expect(replyInWindow).toHaveBeenCalledWith('reply-all');
    expect(onReplyWindowFailed).toHaveBeenCalled();
    expect(openCompose).not.toHaveBeenCalled();
  });
});

describe('attachments in the letter', () => {
  const exe = { id: 'm1-att-0', name: 'factura.pdf.exe ', mime: 'application/pdf', size: 92_416, kind: 'other' as const };
  const flagged = {
    id: 'm1-att-1',
    name: 'factura.pdf',
    mime: 'application/pdf',
    size: 10,
    kind: 'pdf' as const,
    file: 'data:application/pdf;base64,JVBERi0=',
    scan: { level: 'threat' as const, engine: 'clamav' as const, threat: 'Eicar', at: '2026-03-18T10:00:00.000Z' },
  };

  it('a dangerous card shows why and does nothing when clicked', () => {
    const calls = installScriptedShell(() => ({ ok: true, value: null }));
    draw(message('m1', { attachments: [exe] }));
    const section = screen.getByTestId('letter-attachments');
    expect(within(section).getByText('Adjuntos · 1')).toBeTruthy();
    expect(section.textContent).toContain('Peligro .pdf → .exe');
    expect(section.textContent).toContain('El nombre tiene dos extensiones: la última es la que se ejecuta.');
    fireEvent.click(section.querySelector('[data-attachment]')!);
    expect(calls.filter((c) => c.cmd.startsWith('attachment_'))).toEqual([]);
  });

  it('saving a flagged file asks once more before it writes it', async () => {
    const calls = installScriptedShell((cmd) => ({
      ok: true,
      value: cmd === 'attachment_cache_write' ? '/c/f.pdf' : cmd === 'attachment_cache_dir' ? '/c' : null,
    }));
    draw(message('m1', { attachments: [flagged] }));
    expect(screen.getByText('Un motor lo marcó: Eicar.')).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByText('Guardar en disco'));
    });
    expect(toastLog.at(-1)).toMatchObject({
      tone: 'error',
      title: 'No se pudo revisar',
      description: 'No se guarda lo que un motor marcó. Si igual lo querés, el botón insiste una vez más.',
    });
    expect(calls.some((c) => c.cmd === 'attachment_cache_write')).toBe(false);
    await act(async () => {
      fireEvent.click(screen.getByText('Guardar igual'));
    });
    await vi.waitFor(() => expect(toastLog.at(-1)).toMatchObject({ title: 'Adjunto en disco', description: '/c/f.pdf' }));
    expect(calls.filter((c) => c.cmd === 'attachment_cache_write')).toHaveLength(1);
  });

  it('with scanning on, "save" first fetches a server file, scans it, and refuses what the engine flagged', async () => {
    const calls = installScriptedShell((cmd) => {
      if (cmd === 'mail_imap_attachment') return { ok: true, value: { name: 'x', mime: '', size: 3, dataBase64: 'TVqQ', cid: null } };
      if (cmd === 'attachment_cache_write') return { ok: true, value: '/c/x' };
      if (cmd === 'scan_attachment') return { ok: true, value: { level: 'threat', engine: 'clamav', threat: 'Win.Test.EICAR_HDB-1' } };
      return { ok: false, error: 'No such file or directory' };
    });
    const recordScan = vi.fn();
    const m = message('imap:acc-1:INBOX:7:42', {
      remote: { folder: 'INBOX', uid: 42, uidValidity: 7 },
      attachments: [{ ...exe, id: 'imap:acc-1:INBOX:7:42-att-2' }],
    });
    const base = mailboxWith([m]);
    const mailbox = {
      ...base,
      accounts: [
        {
          ...base.accounts[0],
          servers: {
            imap: { host: '127.0.0.1', port: 1143, security: 'none' as const, username: 'ana' },
            smtp: { host: '127.0.0.1', port: 1025, security: 'none' as const, username: 'ana' },
          },
        },
      ],
      settings: { ...base.settings, scanAttachments: true },
    };
    draw(m, { mailbox, recordScan });
    await act(async () => {
      fireEvent.click(screen.getByText('Guardar en disco'));
    });
    await vi.waitFor(() => expect(screen.getByText('Guardar igual')).toBeTruthy());
    const scan = calls.find((c) => c.cmd === 'scan_attachment')!;
    expect([scan.args.name, scan.args.data]).toEqual(['factura.pdf.exe ', 'TVqQ']);
    expect(calls.map((c) => c.cmd).indexOf('mail_imap_attachment')).toBeLessThan(calls.map((c) => c.cmd).indexOf('scan_attachment'));
    expect(recordScan).toHaveBeenCalledWith(m.id, 'imap:acc-1:INBOX:7:42-att-2', expect.objectContaining({ level: 'threat', threat: 'Win.Test.EICAR_HDB-1' }));
    expect(toastLog.at(-1)).toMatchObject({
      title: 'No se pudo revisar',
      description: 'No se guarda lo que un motor marcó. Si igual lo querés, el botón insiste una vez más.',
    });
  });

  it('offers "Revisar" only with scanning on', () => {
    installScriptedShell(() => ({ ok: true, value: null }));
    draw(message('m1', { attachments: [exe] }));
    expect(screen.queryByText('Revisar')).toBeNull();
    cleanup();
    const m = message('m1', { attachments: [exe] });
    const base = mailboxWith([m]);
    draw(m, { mailbox: { ...base, settings: { ...base.settings, scanAttachments: true } } });
    expect(screen.getByText('Revisar')).toBeTruthy();
  });
});

describe('the HTML body', () => {
  const gif = 'data:image/gif;base64,R0lGODlhAQABAAAAACw=';
  const letter = (id: string) =>
    message(id, {
      from: { id: 'p', name: 'Tienda', email: 'news@shop.example', hue: 1 },
      html: '<p>Ofertas</p><img alt="logo" src="cid:logo@shop"><img alt="pixel" src="https://shop.example/p.gif"><a href="https://shop.example/a?x=1&amp;y=2">ver</a> <a href="mailto:ana%ZZ@shop.example?subject=x">escribir</a>',
      trackingBlocked: 1,
      inline: [{ id: 'logo@shop', name: 'logo.gif', mime: 'image/gif', size: 30, data: gif }],
    });

  // The store's rule actions really change the rules, as the window's store does.
  function drawWithRules(m: Message, others: Message[] = []) {
    const holder: { api?: { getState(): ViewState; setState(s: Partial<ViewState>): void } } = {};
    const edit = (change: (mb: Mailbox) => Mailbox) => holder.api!.setState({ mailbox: change(holder.api!.getState().mailbox!) });
    const openCompose = vi.fn();
    const view = draw(
      m,
      { saveRule: (rule: unknown) => edit((mb) => putRule(mb, rule as Rule)), deleteRule: (id: string) => edit((mb) => removeRule(mb, id)), openCompose },
      others,
    );
    holder.api = view.store;
    return { ...view, openCompose };
  }
  const body = () => screen.getByTestId('letter-html').querySelector('[data-mail-html]')!.shadowRoot!;
  const picture = (alt: string) => body().querySelector(`img[alt="${alt}"]`)!.getAttribute('src') ?? '';
  const banner = () => screen.getByRole('status');

  it('holds the remote picture back, shows it for this letter, then for every letter of the sender through the quick rule', async () => {
    const { store, unmount } = drawWithRules(letter('h1'), [letter('h2')]);
    await act(async () => undefined);
    expect(body().querySelector('.mail-html p')!.textContent).toBe('Ofertas');
    expect(picture('logo')).toBe(gif);
    expect(picture('pixel')).not.toMatch(/shop\.example/);
    expect(banner().dataset.state).toBe('blocked');
    expect(screen.getByText('1 rastreador bloqueado')).toBeTruthy();

    fireEvent.click(within(banner()).getByText('Mostrar contenido'));
    expect(picture('pixel')).toBe('https://shop.example/p.gif');
    expect(banner().dataset.state).toBe('allowed');

    fireEvent.click(within(banner()).getByText('Mostrar siempre lo de este remitente'));
    const rules = store.getState().mailbox!.rules;
    expect(rules).toHaveLength(1);
    expect(rules[0].actions).toEqual([{ kind: 'allow-remote' }]);
    unmount();

    // Another letter of the sender shows its pictures with no click; hiding still works.
    const withRule = store.getState().mailbox!;
    const view = renderViews(<LetterView message={letter('h2')} variant="sheet" onClose={vi.fn()} />, withRule, { deleteRule: vi.fn() } as never);
    await act(async () => undefined);
    expect(picture('pixel')).toBe('https://shop.example/p.gif');
    expect(banner().dataset.state).toBe('allowed');
    fireEvent.click(within(banner()).getByText('Ocultar contenido'));
    expect(picture('pixel')).not.toMatch(/shop\.example/);
    view.unmount();
  });

  it('a web link goes to the opener with its entities decoded, a mailto link to compose as written', async () => {
    const calls = installScriptedShell(() => ({ ok: true, value: null }));
    const { openCompose } = drawWithRules(letter('h3'));
    await act(async () => undefined);
    const [web, mail] = Array.from(body().querySelectorAll('a'));
    await act(async () => {
      expect(web.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, composed: true }))).toBe(false);
    });
    expect(calls.filter((c) => c.cmd === 'opener:open_url').map((c) => c.args.url)).toEqual(['https://shop.example/a?x=1&y=2']);
    act(() => {
      mail.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, composed: true }));
    });
    expect(openCompose).toHaveBeenCalledWith({ to: 'ana%ZZ@shop.example' });
  });
});
