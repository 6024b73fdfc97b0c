// A recipients field that suggests contacts for the piece being typed.
import { useMemo, useState, type KeyboardEvent } from 'react';
import type { Contact } from '../model/types';
import { useI18n } from '../i18n/I18nProvider';
import { completeAddress, newContactSuggestion, suggestContacts } from '../shared/contactSuggest';

export interface AddressFieldProps {
  label: string;
  value: string;
  contacts: readonly Contact[];
  /** How often each folded address occurs in the mailbox. */
  frequency: ReadonlyMap<string, number>;
  exclude: readonly string[];
  onChange(value: string): void;
  onSaveContact(contact: { name: string; email: string }): void;
  testId: string;
  autoFocus?: boolean;
}

export function AddressField(props: AddressFieldProps) {
  const { t } = useI18n();
  const [focused, setFocused] = useState(false);
  const [choice, setChoice] = useState(0);
  const [naming, setNaming] = useState<string | null>(null);
  const list = useMemo(
    () => (focused ? suggestContacts({ query: props.value, contacts: props.contacts, weight: props.frequency, exclude: props.exclude }) : []),
    [focused, props.value, props.contacts, props.exclude, props.frequency],
  );
  const offer = useMemo(
    () => (focused ? newContactSuggestion({ query: props.value, contacts: props.contacts }) : null),
    [focused, props.value, props.contacts],
  );
  const open = list.length > 0 || offer !== null;

  const take = (contact: Contact) => {
    props.onChange(completeAddress(props.value, contact));
    setChoice(0);
  };
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (!open) return;
    if (e.key === 'ArrowDown') setChoice((n) => Math.min(n + 1, Math.max(0, list.length - 1)));
    else if (e.key === 'ArrowUp') setChoice((n) => Math.max(0, n - 1));
    else if ((e.key === 'Enter' || e.key === 'Tab') && list[choice]) take(list[choice]);
    else if (e.key === 'Escape') setFocused(false);
    else return;
    e.preventDefault();
    e.stopPropagation();
  };

  return (
    <label className="compose-row">
      <span className="compose-row-label">{props.label}</span>
      <span className="compose-address">
        <input
          data-testid={props.testId}
          value={props.value}
          autoFocus={props.autoFocus}
          spellCheck={false}
          onChange={(e) => {
            props.onChange(e.target.value);
            setFocused(true);
            setChoice(0);
          }}
          onFocus={() => setFocused(true)}
          onBlur={() => setTimeout(() => setFocused(false), 120)}
          onKeyDown={onKey}
        />
        {open && (
          <ul className="compose-suggestions" role="listbox" aria-label={t('compose.suggestions')}>
            {list.map((c, i) => (
              <li
                key={c.id}
                role="option"
                aria-selected={i === choice}
                onMouseDown={(e) => {
                  e.preventDefault();
                  take(c);
                }}
              >
                <strong>{c.name}</strong> <span>{c.email}</span>
              </li>
            ))}
            {offer && naming === null && (
              <li
                className="compose-suggestion-save"
                onMouseDown={(e) => {
                  e.preventDefault();
                  setNaming(offer.name);
                }}
              >
                {t('compose.createContact')}
              </li>
            )}
            {offer && naming !== null && (
              <li className="compose-suggestion-name" onMouseDown={(e) => e.stopPropagation()}>
                <input aria-label={t('settings.signatureName')} value={naming} onChange={(e) => setNaming(e.target.value)} />
                <button
                  type="button"
                  onMouseDown={(e) => {
                    e.preventDefault();
                    props.onSaveContact({ name: naming.trim() || offer.email, email: offer.email });
                    setNaming(null);
                  }}
                >
                  {t('compose.createContact')}
                </button>
                <button
                  type="button"
                  onMouseDown={(e) => {
                    e.preventDefault();
                    setNaming(null);
                  }}
                >
                  {t('compose.createContactLater')}
                </button>
              </li>
            )}
          </ul>
        )}
      </span>
    </label>
  );
}
