import { useId, type ReactNode } from 'react';
import { TextInput } from '../../components/controls';

/** A labelled text field with its hint and the problems found in it. */
export function Field(props: {
  label: string;
  value: string;
  onChange(value: string): void;
  hint?: string;
  problems?: readonly string[];
  type?: 'text' | 'password' | 'email';
  placeholder?: string;
  inputMode?: 'numeric' | 'email' | 'text';
  name?: string;
  children?: ReactNode;
}) {
  const id = useId();
  const problems = props.problems ?? [];
  return (
    <div className="acct-field" data-field={props.name}>
      <label htmlFor={id} className="acct-field__label">
        {props.label}
      </label>
      <TextInput
        id={id}
        type={props.type ?? 'text'}
        value={props.value}
        placeholder={props.placeholder}
        inputMode={props.inputMode}
        autoComplete="off"
        spellCheck={false}
        aria-invalid={problems.length > 0 || undefined}
        onChange={(e) => props.onChange(e.target.value)}
      />
      {props.hint && <p className="acct-field__hint">{props.hint}</p>}
      {problems.map((p) => (
        <p key={p} className="acct-field__problem" role="alert">
          {p}
        </p>
      ))}
      {props.children}
    </div>
  );
}
