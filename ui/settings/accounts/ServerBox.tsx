import { detailLine } from '../../accounts/outcomeDetail';
import { Button, Segmented } from '../../components/controls';
import type { AccountForm, FormError, ProbeOutcome, Protocol } from '../../accounts/providers';
import type { Security } from '../../model/types';
import { useTexts } from '../port';
import { Field } from './Field';
import { errorsOf, formErrorText, portFromText, portText, securityChoices, securityPatch } from './serverFields';

const titleKey: Record<Protocol, string> = { imap: 'account.imap', pop3: 'account.pop3', smtp: 'account.smtp' };

/** One server: host, port (digits only) and security, with its test when a password is typed. */
export function ServerBox(props: {
  form: AccountForm;
  protocol: Protocol;
  errors: readonly FormError[];
  onPatch(patch: Partial<AccountForm>): void;
  onTest?: () => void;
  testing: Protocol | null;
  outcome?: ProbeOutcome;
}) {
  const { t } = useTexts();
  const { form, protocol } = props;
  const entry = form[protocol];
  const problems = (field: string) => errorsOf(props.errors, `${protocol}.${field}`).map((e) => formErrorText(e, form, t));
  const set = (patch: Partial<typeof entry>) => props.onPatch({ [protocol]: { ...entry, ...patch } });
  return (
    <fieldset className="acct-server" data-server={protocol}>
      <legend>{t(titleKey[protocol])}</legend>
      <div className="acct-server__grid">
        <Field name={`${protocol}.host`} label={t('account.host')} value={entry.host} onChange={(host) => set({ host })} problems={problems('host')} />
        <Field
          name={`${protocol}.port`}
          label={t('account.port')}
          inputMode="numeric"
          value={portText(entry.port)}
          onChange={(text) => set({ port: portFromText(text) })}
          problems={problems('port')}
        />
      </div>
      <div className="acct-field">
        <span className="acct-field__label">{t('account.security')}</span>
        <Segmented
          size="sm"
          label={t('account.security')}
          value={entry.security}
          onChange={(security: Security) => props.onPatch(securityPatch(form, protocol, security))}
          choices={securityChoices.map((c) => ({ value: c.value, label: t(c.key) }))}
        />
      </div>
      {props.onTest && (
        <div className="acct-server__test">
          <Button size="sm" variant="outline" disabled={props.testing !== null} onClick={props.onTest} data-test-protocol={protocol}>
            {t(protocol === 'smtp' ? 'account.test.smtp' : 'account.test.imap')}
          </Button>
          {props.outcome && (
            <span className={props.outcome.ok ? 'acct-outcome--ok' : 'acct-outcome--bad'} title={props.outcome.detail}>
              {t(props.outcome.key)}
              {detailLine(props.outcome, t) ? ` · ${detailLine(props.outcome, t)}` : ''}
            </span>
          )}
        </div>
      )}
    </fieldset>
  );
}
