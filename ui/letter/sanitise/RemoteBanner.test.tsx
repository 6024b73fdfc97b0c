// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { I18nProvider } from '../../i18n';
import { message } from '../../model/testkit';
import type { Rule } from '../../model/types';
import { RemoteBanner } from './RemoteBanner';
import { useRemoteChoice } from './useRemoteChoice';

const letter = (id: string) =>
  message(id, { html: '<img src="https://t/x">', trackingBlocked: 1, from: { id: 'p', name: 'Ana', email: 'ana@shop.example', hue: 0 } });

// The banner wired as the letter view wires it: rules in state, the choice per letter.
function Harness({ id }: { id: string }) {
  const [rules, setRules] = useState<Rule[]>([]);
  const [choice, setChoice] = useRemoteChoice(id);
  return (
    <I18nProvider language="es">
      <RemoteBanner
        message={letter(id)}
        rules={rules}
        choice={choice}
        onChoice={setChoice}
        onSaveRule={(rule) => setRules((all) => [...all.filter((r) => r.id !== rule.id), rule])}
        onDeleteRule={(ruleId) => setRules((all) => all.filter((r) => r.id !== ruleId))}
      />
      <span data-testid="rules">{rules.map((r) => r.id).join(' ')}</span>
    </I18nProvider>
  );
}

const text = () => screen.getByRole('status').querySelector('p')!.textContent;
const press = (name: string) => fireEvent.click(screen.getByRole('button', { name }));

afterEach(cleanup);

describe('RemoteBanner', () => {
  it('shows for one letter, blocks a domain, and unblocks it', () => {
    render(<Harness id="m1" />);
    expect(text()).toBe('Este correo pide imágenes y archivos a otro servidor. No se pidió nada.');
    press('Mostrar contenido');
    expect(text()).toBe('Estás viendo lo que este correo pidió afuera: quien lo mandó ya sabe que lo abriste.');
    press('Bloquear @shop.example');
    expect(text()).toBe('Bloqueaste a quien escribe: este correo no pide nada afuera, ni con permiso.');
    expect(screen.queryByRole('button', { name: 'Mostrar contenido' })).toBeNull();
    expect(screen.getByTestId('rules').textContent).toBe('rule-block-remote-domain-shop-example');
    press('Dejar de bloquear @shop.example');
    expect(screen.getByTestId('rules').textContent).toBe('');
    expect(screen.getByRole('button', { name: 'Ocultar contenido' })).toBeTruthy();
  });

  it('always shows a sender through a quick rule, and the choice starts afresh for another letter', () => {
    const view = render(<Harness id="m1" />);
    press('Mostrar siempre lo de este remitente');
    expect(screen.getByTestId('rules').textContent).toBe('rule-allow-remote-sender-ana-shop-example');
    expect(text()).toBe('Estás viendo lo que este correo pidió afuera: quien lo mandó ya sabe que lo abriste.');
    press('Ocultar contenido');
    expect(text()).toBe('Este correo pide imágenes y archivos a otro servidor. No se pidió nada.');
    view.rerender(<Harness id="m2" />);
    expect(text()).toBe('Estás viendo lo que este correo pidió afuera: quien lo mandó ya sabe que lo abriste.');
    press('Dejar de mostrar siempre');
    expect(text()).toBe('Este correo pide imágenes y archivos a otro servidor. No se pidió nada.');
  });
});
