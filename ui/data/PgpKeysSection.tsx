// The PGP keys section of the settings page: paste a public key, list and forget keys.
import { useEffect, useState, type ComponentType, type ReactNode } from 'react';
import { isDesktop } from '../bridge/bridge';
import { groupedFingerprint, pgpKeyForget, pgpKeyImport, pgpKeys, shortKeyId, withImportedKey, withoutKey, type KeySummary } from './pgpKeys';

export interface GroupProps {
  label: string;
  hint?: string;
  children?: ReactNode;
}

export interface RowProps {
  label: string;
  hint?: string;
  children?: ReactNode;
}

export interface PgpKeysSectionProps {
  t: (key: string) => string;
  /** A success toast with this title. */
  notify: (title: string) => void;
  /** A date in the user's local date format. */
  formatDate: (ms: number) => string;
  /** The settings page's group and row; plain ones when none are given. */
  Group?: ComponentType<GroupProps>;
  Row?: ComponentType<RowProps>;
}

function PlainGroup({ label, hint, children }: GroupProps) {
  return (
    <section aria-label={label} className="settings-group">
      <h3>{label}</h3>
      {hint ? <p className="settings-hint">{hint}</p> : null}
      {children}
    </section>
  );
}

function PlainRow({ label, hint, children }: RowProps) {
  return (
    <div className="settings-row flex flex-wrap items-start justify-between gap-3">
      <div>
        <div>{label}</div>
        {hint ? <div className="settings-hint">{hint}</div> : null}
      </div>
      <div className="flex items-center gap-2">{children}</div>
    </div>
  );
}

export function PgpKeysSection({ t, notify, formatDate, Group = PlainGroup, Row = PlainRow }: PgpKeysSectionProps) {
  const desktop = isDesktop();
  // null until the first load answers, so the empty row does not flash.
  const [keys, setKeys] = useState<KeySummary[] | null>(null);
  const [pasted, setPasted] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!desktop) return;
    let live = true;
    void pgpKeys().then((list) => {
      if (live) setKeys(list ?? []);
    });
    return () => {
      live = false;
    };
  }, [desktop]);

  if (!desktop) {
    return (
      <Group label={t('settings.pgpKeys')} hint={t('settings.pgpKeysHint')}>
        <Row label={t('settings.pgpKeyPaste')} hint={t('settings.pgpKeyDesktop')} />
      </Group>
    );
  }

  const add = async () => {
    const armored = pasted.trim();
    if (!armored) return;
    setBusy(true);
    const outcome = await pgpKeyImport(armored);
    setBusy(false);
    if (outcome.ok) {
      setPasted('');
      setError('');
      setKeys((current) => withImportedKey(current ?? [], outcome.key));
      notify(t('settings.pgpKeyAdded'));
    } else {
      setError(outcome.error);
    }
  };

  const forget = async (key: KeySummary) => {
    await pgpKeyForget(key.fingerprint);
    setKeys((current) => withoutKey(current ?? [], key.fingerprint));
    notify(t('settings.pgpKeyRemoved'));
  };

  return (
    <Group label={t('settings.pgpKeys')} hint={t('settings.pgpKeysHint')}>
      <Row label={t('settings.pgpKeyPaste')} hint={t('settings.pgpKeyHint')}>
        {/* Wide enough for the key's first line on one row. */}
        <div className="flex flex-col gap-2" style={{ width: '26rem', maxWidth: '100%' }}>
          <textarea
            className="pel-field pel-field--area"
            value={pasted}
            placeholder="-----BEGIN PGP PUBLIC KEY BLOCK-----"
            spellCheck={false}
            aria-label={t('settings.pgpKeyPaste')}
            style={{ fontFamily: "'JetBrains Mono', monospace", minHeight: 84, resize: 'vertical' }}
            onChange={(event) => {
              setPasted(event.target.value);
              setError('');
            }}
          />
          <div className="flex items-center gap-2">
            <button type="button" className="pel-btn pel-btn--secondary pel-btn--sm" disabled={busy || pasted.trim() === ''} onClick={() => void add()}>
              {t('settings.pgpKeyAdd')}
            </button>
            {error ? (
              <span role="alert" style={{ color: 'var(--accent)' }}>
                {error}
              </span>
            ) : null}
          </div>
        </div>
      </Row>
      {keys !== null && keys.length === 0 ? <Row label={t('settings.pgpKeyList')} hint={t('settings.pgpKeyNone')} /> : null}
      {(keys ?? []).map((key) => (
        <Row key={key.fingerprint} label={key.user} hint={`${groupedFingerprint(key.fingerprint)} · ${formatDate(key.addedAt)}`}>
          <code>{shortKeyId(key.fingerprint)}</code>
          <button
            type="button"
            className="pel-btn pel-btn--ghost pel-btn--sm"
            aria-label={`${t('settings.pgpKeyRemove')} ${key.user}`}
            onClick={() => void forget(key)}
          >
            {t('settings.pgpKeyRemove')}
          </button>
        </Row>
      ))}
    </Group>
  );
}
