// @vitest-environment jsdom
import '../../app/testStoreEnv';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { installScriptedShell, removeScriptedShell } from '../../bridge/testing/scriptedShell';
import { polyfillDom } from '../../components/renderViews';
import { I18nProvider } from '../../i18n';
import { builtinStamps, defaultLabels } from '../../model/catalog';
import { account, mailboxWith, message, person } from '../../model/testkit';
import type { Mailbox, Rule } from '../../model/types';
import { testEnv } from '../../store/testEnv';
import { toastLog } from '../../store/port';
import { Toasts } from '../../app/Toasts';
import { OrganiseStoreContext } from '../port';
import { RulesPage } from './RulesPage';

const block = (id: string, values: string[], enabled = true): Rule => ({
  id,
  name: `Bloqueo ${id}`,
  enabled,
  conditions: values.map((value) => ({ field: 'from', op: 'contains', value })),
  actions: [{ kind: 'block-remote' }],
});

function mailbox(rules: Rule[] = []): Mailbox {
  return mailboxWith(
    [
      message('m1', { from: person('ana@pago.example', 'Ana'), subject: 'Factura 1' }),
      message('m2', { from: person('ana@pago.example', 'Ana'), subject: 'Factura 2' }),
      message('m3', { from: person('bea@otro.example', 'Bea'), subject: 'Hola' }),
      message('m4', { from: person('ana@pago.example', 'Ana'), folder: 'drafts' }),
    ],
    { accounts: [account('acc-1')], labels: [...defaultLabels], stamps: [...builtinStamps], rules },
  );
}

async function draw(rules: Rule[] = [], language = 'es') {
  polyfillDom();
  const t = testEnv(mailbox(rules));
  await t.mail.getState().init();
  render(
    <I18nProvider language={language}>
      <OrganiseStoreContext.Provider value={t.mail}>
        <RulesPage />
      </OrganiseStoreContext.Provider>
    </I18nProvider>,
  );
  return t.mail;
}

/** Picks a rules file; answers once a toast or the dialog of the rules it replaces shows. */
async function pick(text: string) {
  await act(async () => {
    const input = document.querySelector('[data-rules-file]') as HTMLInputElement;
    const file = new File([text], 'reglas.json', { type: 'application/json' });
    Object.defineProperty(input, 'files', { value: [file], configurable: true });
    fireEvent.change(input);
  });
  await waitFor(() => expect(toastLog.length > 0 || document.querySelector('[data-rules-replaced]') !== null).toBe(true));
}

const replacedShown = () => [...document.querySelectorAll('[data-rules-replaced] li')].map((li) => li.textContent);

beforeEach(() => {
  toastLog.length = 0;
});
afterEach(() => {
  cleanup();
  removeScriptedShell();
});

describe('RulesPage', () => {
  it('saves a new rule, applies it to the mail already there and undoes that', async () => {
    const mail = await draw();
    render(<Toasts />);
    fireEvent.click(screen.getByRole('button', { name: 'Nueva regla' }));
    const editor = screen.getByRole('dialog', { name: 'Nueva regla' });
    fireEvent.change(within(editor).getByPlaceholderText('valor'), { target: { value: 'pago.example' } });
    fireEvent.click(within(editor).getByRole('switch', { name: 'Aplicar a lo que ya está' }));
    fireEvent.click(within(editor).getByRole('button', { name: 'Guardar regla' }));

    const rule = mail.getState().mailbox!.rules[0];
    expect(rule).toMatchObject({ name: 'Nueva regla', enabled: true, actions: [{ kind: 'label', value: 'lab-urgent' }] });
    const labelled = (id: string) => mail.getState().mailbox!.messages.find((m) => m.id === id)!.labels;
    // The draft is never touched.
    expect(['m1', 'm2', 'm3', 'm4'].map((id) => labelled(id).includes('lab-urgent'))).toEqual([true, true, false, false]);
    // The toast area shows it with its Deshacer, which takes the labels off again.
    expect(await screen.findByText('«Nueva regla» tocó 2 correos', {}, { timeout: 10_000 })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Deshacer' }));
    expect(labelled('m1')).toEqual([]);
    expect(labelled('m2')).toEqual([]);
    expect(mail.getState().lastRuleApply).toBeNull();
    await waitFor(() => expect(screen.queryByText('«Nueva regla» tocó 2 correos')).toBeNull(), { timeout: 10_000 });
    expect(screen.getByText('Remitente contiene “pago.example”')).toBeTruthy();
    expect(screen.getByText('Etiquetar · Urgente')).toBeTruthy();
  });

  it.each([
    ['not JSON', '{"format":', 'El archivo no es un juego de reglas de Pelmora'],
    ['another version', JSON.stringify({ format: 'pelmora.rules', version: 2, rules: [] }), 'El archivo no es un juego de reglas de Pelmora'],
    [
      'no usable rule',
      JSON.stringify({ format: 'pelmora.rules', version: 1, rules: [{ conditions: [], actions: [] }] }),
      'El archivo no trae ninguna regla que se pueda importar',
    ],
  ])('refuses a file that is %s and changes nothing', async (_name, text, title) => {
    const mail = await draw([block('r1', ['a@b.example'])]);
    const before = mail.getState().mailbox;
    await pick(text);
    expect(toastLog.at(-1)).toMatchObject({ tone: 'error', title });
    expect(mail.getState().mailbox).toBe(before);
  });

  it('imports a file and reports its counts', async () => {
    const mail = await draw([block('r1', ['a@b.example'])]);
    const file = {
      format: 'pelmora.rules',
      version: 1,
      rules: [
        { id: 'x', name: 'bloqueo r1', conditions: [{ field: 'from', op: 'contains', value: '@spam.example' }], actions: [{ kind: 'block-remote' }] },
        {
          id: 'y',
          name: 'Nueva',
          conditions: [{ field: 'subject', op: 'contains', value: 'z' }],
          actions: [{ kind: 'stamp', value: 'stamp-x' }, { kind: 'star' }],
        },
      ],
    };
    await pick(JSON.stringify(file));
    expect(replacedShown()).toEqual(['Bloqueo r1']);
    expect(toastLog).toEqual([]);
    await act(async () => {
      fireEvent.click(document.querySelector('[data-rules-replace-confirm]')!);
    });
    expect(toastLog.at(-1)).toMatchObject({
      tone: 'success',
      title: 'Reglas importadas',
      description: 'Nuevas: 1 · Reemplazadas: 1 · Etiquetas: 0 · Cajas: 0 · Acciones sin destino: 1',
    });
    expect(mail.getState().mailbox!.rules.map((r) => [r.id, r.name])).toEqual([
      ['r1', 'bloqueo r1'],
      ['rule-rule-file', 'Nueva'],
    ]);
  });

  it.each([
    ['es', 'El archivo reemplaza reglas', 'Estas reglas tienen el mismo nombre que una del archivo y se cambian por ella (2):', 'Cancelar'],
    ['en', 'The file replaces rules', 'These rules share their name with one in the file and are changed for it (2):', 'Cancel'],
  ])('in %s lists the rules an import would replace first, and a cancel changes nothing', async (language, title, hint, cancel) => {
    const mail = await draw([block('r1', ['a@b.example']), block('r2', ['c@d.example']), block('r3', ['e@f.example'])], language);
    const before = mail.getState().mailbox!.rules;
    const trash = (name: string) => ({
      id: name,
      name,
      conditions: [{ field: 'from', op: 'contains', value: '@' }],
      actions: [{ kind: 'move', value: 'trash' }],
    });
    await pick(JSON.stringify({ format: 'pelmora.rules', version: 1, rules: [trash('BLOQUEO R3'), trash('Otra'), trash('bloqueo r1')] }));
    expect(screen.getByText(title)).toBeTruthy();
    expect(screen.getByText(hint)).toBeTruthy();
    expect(replacedShown()).toEqual(['Bloqueo r3', 'Bloqueo r1']);
    fireEvent.click(screen.getByRole('button', { name: cancel }));
    await waitFor(() => expect(document.querySelector('[data-rules-replaced]')).toBeNull());
    expect(mail.getState().mailbox!.rules).toBe(before);
    expect(toastLog).toEqual([]);
  });

  it('imports at once a file that replaces nothing', async () => {
    const mail = await draw([block('r1', ['a@b.example'])]);
    const rule = { id: 'n', name: 'Nueva', conditions: [{ field: 'subject', op: 'contains', value: 'z' }], actions: [{ kind: 'star' }] };
    await pick(JSON.stringify({ format: 'pelmora.rules', version: 1, rules: [rule] }));
    expect(document.querySelector('[data-rules-replaced]')).toBeNull();
    expect(toastLog.at(-1)).toMatchObject({ tone: 'success', title: 'Reglas importadas' });
    expect(mail.getState().mailbox!.rules.map((r) => r.name)).toEqual(['Bloqueo r1', 'Nueva']);
  });

  it('shows the block list and removing a chip deletes its whole rule', async () => {
    const mail = await draw([block('r1', ['ana@x.example', '@spam.example']), block('r2', ['@y.example'], false), { ...block('r3', []), name: 'Todo' }]);
    const list = document.querySelector('[data-blocklist]') as HTMLElement;
    expect(within(list).getByText(/1 direcciones · 2 dominios/)).toBeTruthy();
    expect(list.querySelector('[data-kind="other"]')!.textContent).toContain('Todo');
    expect(list.querySelector('.org-chip--off')!.textContent).toContain('@y.example');
    fireEvent.click(within(list).getByRole('button', { name: 'Se quitó @spam.example' }));
    expect(mail.getState().mailbox!.rules.map((r) => r.id)).toEqual(['r2', 'r3']);
  });

  it('exports through the shell folder dialog with the file name and text', async () => {
    const calls = installScriptedShell((cmd) => (cmd === 'backup_write_to' ? { ok: true, value: '/tmp/x/pelmora-reglas.json' } : { ok: true, value: null }));
    await draw([block('r1', ['a@b.example'])]);
    fireEvent.click(screen.getByRole('button', { name: 'Exportar' }));
    await waitFor(() => expect(toastLog.at(-1)).toMatchObject({ title: 'Reglas exportadas', description: '/tmp/x/pelmora-reglas.json' }), { timeout: 5000 });
    const call = calls.find((c) => c.cmd === 'backup_write_to')!;
    expect(call.args.name).toMatch(/^pelmora-reglas-\d{4}-\d{2}-\d{2}\.json$/);
    expect(call.args.title).toBe('Guardar las reglas');
    expect(JSON.parse(call.args.data as string).rules[0].id).toBe('r1');
  });

  it('keeps export disabled while there is no rule', async () => {
    await draw();
    expect((screen.getByRole('button', { name: 'Exportar' }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('RuleEditor', () => {
  it('edits a copy: a label field takes the first label, a move lists the boxes, nothing is kept on cancel', async () => {
    polyfillDom();
    const base = mailbox([{ id: 'r1', name: 'Vieja', enabled: true, conditions: [{ field: 'subject', op: 'is', value: 'x' }], actions: [{ kind: 'star' }] }]);
    const t = testEnv({ ...base, boxes: [{ id: 'box-1', name: 'Facturas', tone: 'kraft', labelStyle: 'clasica', at: { x: 0, y: 0 }, seenAt: 'x' }] });
    await t.mail.getState().init();
    render(
      <I18nProvider language="en">
        <OrganiseStoreContext.Provider value={t.mail}>
          <RulesPage />
        </OrganiseStoreContext.Provider>
      </I18nProvider>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Edit' }));
    const editor = screen.getByRole('dialog', { name: 'Vieja' });
    const [field, op] = within(editor).getAllByRole('combobox');
    fireEvent.change(field, { target: { value: 'label' } });
    expect((op as HTMLSelectElement).value).toBe('contains');
    const kind = within(editor).getAllByRole('combobox').at(-1)!;
    fireEvent.change(kind, { target: { value: 'move' } });
    const target = within(editor).getAllByRole('combobox').at(-1) as HTMLSelectElement;
    expect(target.value).toBe('archive');
    expect([...target.querySelectorAll('optgroup option')].map((o) => o.textContent)).toEqual(['Facturas']);
    fireEvent.click(within(editor).getByRole('button', { name: 'Cancel' }));
    expect(t.mail.getState().mailbox!.rules[0].conditions[0].field).toBe('subject');

    fireEvent.click(screen.getByRole('button', { name: 'Edit' }));
    const again = screen.getByRole('dialog', { name: 'Vieja' });
    fireEvent.change(within(again).getAllByRole('combobox')[0], { target: { value: 'label' } });
    fireEvent.click(within(again).getByRole('button', { name: 'Save rule' }));
    expect(t.mail.getState().mailbox!.rules[0].conditions[0]).toEqual({ field: 'label', op: 'contains', value: 'lab-invoices' });
  });
});
