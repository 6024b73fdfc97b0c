import { Mail, Pencil, Send, Trash2, Download } from 'lucide-react';
import type { KeyboardEvent, MouseEvent } from 'react';
import { Avatar } from '../components/controls';
import type { Contact } from '../model/types';
import { useI18n as useTexts } from '../i18n';

export interface CardActions {
  see(contact: Contact): void;
  write(contact: Contact): void;
  edit(contact: Contact): void;
  remove(contact: Contact): void;
  exportOne(contact: Contact): void;
}

/** One contact in the chosen style, with its frequency bar and actions. */
export function ContactCard(props: {
  contact: Contact;
  weight: number;
  view: 'bento' | 'card' | 'id';
  selected: boolean;
  flash: boolean;
  actions: CardActions;
  onPick(event: MouseEvent): void;
  /** Set by the contact menu that wraps the card. */
  onContextMenu?(event: MouseEvent<HTMLElement>): void;
  onKeyDown?(event: KeyboardEvent<HTMLElement>): void;
  'data-menu-surface'?: string;
}) {
  const { t } = useTexts();
  const { contact, actions } = props;
  const line = [contact.jobTitle, contact.company].filter(Boolean).join(' · ');
  return (
    <article
      className={`contact-card contact-card--${props.view}${props.selected ? ' is-selected' : ''}${props.flash ? ' is-flash' : ''}`}
      data-contact={contact.id}
      aria-selected={props.selected}
      onClick={props.onPick}
      onContextMenu={props.onContextMenu}
      onKeyDown={props.onKeyDown}
      data-menu-surface={props['data-menu-surface']}
    >
      <Avatar name={contact.name || contact.email || '?'} hue={contact.hue} photo={contact.photo} size={props.view === 'id' ? 'lg' : 'md'} />
      <div className="contact-card__text">
        <strong className="contact-card__name">{contact.name}</strong>
        <span className="contact-card__email">{contact.email}</span>
        {line ? <span className="contact-card__line">{line}</span> : null}
      </div>
      <span className="contact-card__bar" title={t('contacts.frequency')} style={{ height: `${Math.max(0.12, props.weight) * 100}%` }} />
      <div className="contact-card__actions" onClick={(e) => e.stopPropagation()}>
        <button type="button" title={t('contacts.viewMessages')} onClick={() => actions.see(contact)}>
          <Mail size={14} />
        </button>
        <button type="button" title={t('contacts.write')} onClick={() => actions.write(contact)}>
          <Send size={14} />
        </button>
        <button type="button" title={t('contacts.edit')} data-contact-edit onClick={() => actions.edit(contact)}>
          <Pencil size={14} />
        </button>
        <button type="button" title={t('contacts.exportThis')} onClick={() => actions.exportOne(contact)}>
          <Download size={14} />
        </button>
        <button type="button" title={t('contacts.delete')} data-contact-delete onClick={() => actions.remove(contact)}>
          <Trash2 size={14} />
        </button>
      </div>
    </article>
  );
}
