// @vitest-environment jsdom
import '../../app/testStoreEnv';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { I18nProvider } from '../../i18n/I18nProvider';
import { account, mailboxWith } from '../../model/testkit';
import { testEnv } from '../../store/testEnv';
import { ComposeStoreContext, type ComposeStoreApi } from '../port';
import { WritingSettings } from './WritingSettings';

beforeAll(() => {
  window.matchMedia ??= (() => ({ matches: false, addEventListener() {}, removeEventListener() {} })) as never;
});

async function page() {
  const t = testEnv(mailboxWith([], { accounts: [account('acc-1')] }));
  await t.mail.getState().init();
  const api: ComposeStoreApi = t.mail;
  render(
    <I18nProvider language="es">
      <ComposeStoreContext.Provider value={api}>
        <WritingSettings />
      </ComposeStoreContext.Provider>
    </I18nProvider>,
  );
  return t;
}

describe('the writing settings page', () => {
  it('creates a signature, makes it the one used when writing, and deletes it', async () => {
    const t = await page();
    expect(screen.getByText('Todavía no hay firmas: el correo sale sin ninguna.')).toBeTruthy();
    fireEvent.click(screen.getByText('Nueva firma'));
    const editor = screen.getByTestId('signature-editor');
    const [name] = editor.querySelectorAll('input');
    fireEvent.change(name, { target: { value: '  Trabajo ' } });
    fireEvent.change(editor.querySelector('textarea')!, { target: { value: ' Ana\nGerente ' } });
    await act(async () => fireEvent.click(screen.getByText('Guardar')));
    expect(t.mail.getState().mailbox!.signatures).toMatchObject([{ name: 'Trabajo', body: 'Ana\nGerente', appendOnReply: true }]);
    fireEvent.click(screen.getByText('Usar esta al escribir'));
    expect(t.mail.getState().mailbox!.settings.defaultSignatureId).toBe(t.mail.getState().mailbox!.signatures![0].id);
    expect(screen.getByText('Predeterminada')).toBeTruthy();
    fireEvent.click(screen.getByText('Eliminar'));
    expect(t.mail.getState().mailbox!.signatures).toEqual([]);
    expect(t.mail.getState().mailbox!.settings.defaultSignatureId).toBeUndefined();
  });

  it('counts template markers as they are typed, refuses a template without a body, and deletes it', async () => {
    const t = await page();
    fireEvent.click(screen.getByText('Nueva plantilla'));
    const editor = screen.getByTestId('template-editor');
    expect(editor.textContent).toContain('Todavía no hay ninguno: escribí {{así}} para que se pregunte.');
    const [name, subject] = editor.querySelectorAll('input');
    fireEvent.change(name, { target: { value: 'Pedido' } });
    fireEvent.change(subject, { target: { value: 'Pedido {{numero}}' } });
    const save = screen.getByText('Guardar').closest('button')!;
    expect(save.disabled).toBe(true);
    fireEvent.change(editor.querySelector('textarea')!, { target: { value: 'Va el {{ Numero }} para {{cliente}}.' } });
    expect([...editor.querySelectorAll('.writing-badge')].map((b) => b.textContent)).toEqual(['numero ×2', 'cliente']);
    await act(async () => fireEvent.click(save));
    expect(t.mail.getState().mailbox!.templates).toMatchObject([
      { name: 'Pedido', subject: 'Pedido {{numero}}', body: 'Va el {{ Numero }} para {{cliente}}.' },
    ]);
    expect(screen.queryByTestId('template-editor')).toBeNull();
    expect(screen.queryByText('Todavía no hay plantillas.')).toBeNull();
    fireEvent.click(screen.getByText('Editar'));
    fireEvent.click(screen.getByText('Cancelar'));
    expect(screen.queryByTestId('template-editor')).toBeNull();
    fireEvent.click(screen.getByText('Eliminar'));
    expect(t.mail.getState().mailbox!.templates).toEqual([]);
    expect(screen.getByText('Todavía no hay plantillas.')).toBeTruthy();
  });
});
