import type { ReactNode } from 'react';

/** The open section's icon, title and description, above its content. */
export function SectionHeader({ icon, title, description }: { icon?: ReactNode; title: string; description?: string }) {
  return (
    <header className="settings-section__head">
      {icon ? (
        <span className="settings-section__icon" aria-hidden="true">
          {icon}
        </span>
      ) : null}
      <div>
        <h2 className="settings-section__title">{title}</h2>
        {description ? <p className="settings-section__hint">{description}</p> : null}
      </div>
    </header>
  );
}

/** A titled card of rows; the optional action sits at the right of the title line. */
export function SettingsGroup({ label, hint, action, children }: { label?: string; hint?: string; action?: ReactNode; children?: ReactNode }) {
  return (
    <section className="settings-group" aria-label={label}>
      {label || action ? (
        <div className="settings-group__title">
          {label ? <h3 className="settings-group__label">{label}</h3> : <span />}
          {action}
        </div>
      ) : null}
      {hint ? <p className="settings-group__hint">{hint}</p> : null}
      <div className="settings-group__rows">{children}</div>
    </section>
  );
}

/** One line of a group: label and hint on the left, the control on the right. */
export function SettingsRow({ label, hint, children }: { label: string; hint?: string; children?: ReactNode }) {
  return (
    <div className="settings-row">
      <div className="settings-row__text">
        <span className="settings-row__label">{label}</span>
        {hint ? <span className="settings-row__hint">{hint}</span> : null}
      </div>
      <div className="settings-row__control">{children}</div>
    </div>
  );
}

/** The muted sentence a group shows instead of an empty list. */
export function EmptyNote({ children }: { children: ReactNode }) {
  return <p className="settings-empty">{children}</p>;
}
