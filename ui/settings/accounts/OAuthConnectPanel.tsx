import { ExternalLink } from 'lucide-react';
import { useState } from 'react';
import { openExternalUrl } from '../../bridge/bridge';
import { Button } from '../../components/controls';
import { builtinOAuthClients, builtinClient, oauthProvider, type AccountForm, type FormError, type OAuthProviderId } from '../../accounts/providers';
import { useTexts } from '../port';
import { Field } from './Field';
import { connectForm, connectLabelKey, usesBuiltinClient } from './oauthConnect';

/** The provider's permission for the form's address: client, grant and its state. */
export function OAuthConnectPanel(props: {
  form: AccountForm;
  provider: OAuthProviderId;
  problems: readonly FormError[];
  change(patch: Partial<AccountForm>): void;
}) {
  const { t, language } = useTexts();
  const { form, provider: id, change } = props;
  const provider = oauthProvider(id);
  const builtin = builtinClient(id);
  const ownClient = !usesBuiltinClient(form, id);
  const [connecting, setConnecting] = useState(false);
  const [message, setMessage] = useState('');

  const connect = async () => {
    setConnecting(true);
    setMessage('');
    try {
      const outcome = await connectForm(form, id, language, t);
      setMessage(outcome.message);
      if (outcome.granted) change({ authorized: true });
    } finally {
      setConnecting(false);
    }
  };

  return (
    <section className="acct-oauth" data-oauth-panel={id}>
      <header className="acct-oauth__head">
        <strong>{t('account.oauth.title', { provider: provider.label })}</strong>
        <span className={form.authorized ? 'acct-badge acct-badge--ok' : 'acct-badge'}>
          {t(form.authorized ? 'account.oauth.granted' : 'account.oauth.notGranted')}
        </span>
      </header>
      {!ownClient ? (
        <p className="acct-note">{t('account.oauth.builtin')}</p>
      ) : (
        <>
          {!builtin && (
            <p className="acct-note">
              {t('account.oauth.noBuiltin', { provider: provider.label })}
              {id === 'google' && ` ${t('account.oauth.noBuiltinGoogle')}`}
            </p>
          )}
          <p className="acct-note">{t(provider.stepsKey)}</p>
          <Field
            name="clientId"
            label={t('account.oauth.clientId')}
            value={form.clientId}
            onChange={(clientId) => change({ clientId, authorized: false })}
            problems={props.problems.filter((p) => p.field === 'clientId').map((p) => t(p.key))}
          />
          {provider.tenant && (
            <Field
              name="tenant"
              label={t('account.oauth.tenant')}
              hint={t(provider.tenant.hintKey)}
              value={form.tenant}
              onChange={(tenant) => change({ tenant, authorized: false })}
            />
          )}
          <Field
            name="clientSecret"
            type="password"
            label={t('account.oauth.clientSecret')}
            hint={t('account.oauth.clientSecretHint')}
            value={form.clientSecret}
            onChange={(clientSecret) => change({ clientSecret })}
          />
          <p className="acct-note">
            <strong>{t('account.oauth.redirect')}:</strong> <code>{provider.redirectHint}</code>
          </p>
          <p className="acct-note">
            <strong>{t('account.oauth.permissions')}:</strong> {provider.scopeKeys.map((k) => t(k)).join(' · ')}
          </p>
        </>
      )}
      <div className="acct-row-buttons">
        <Button size="sm" variant="primary" disabled={connecting || !form.clientId.trim()} onClick={() => void connect()} data-oauth-connect>
          {t(connectLabelKey(id, connecting, form.authorized))}
        </Button>
        {ownClient && (
          <Button size="sm" variant="ghost" onClick={() => void openExternalUrl(provider.console)}>
            <ExternalLink size={14} /> {t('account.oauth.console')}
          </Button>
        )}
        {id === 'google' && !builtin && (
          <Button size="sm" variant="ghost" onClick={() => change({ auth: 'password', authorized: false })}>
            {t('account.oauth.appPassword')}
          </Button>
        )}
        {builtin &&
          (ownClient ? (
            <Button
              size="sm"
              variant="ghost"
              onClick={() =>
                change({
                  clientId: builtin.clientId,
                  clientSecret: builtin.clientSecret,
                  tenant: builtinOAuthClients[id].tenant,
                  authorized: false,
                })
              }
            >
              {t('account.oauth.useBuiltin')}
            </Button>
          ) : (
            <Button size="sm" variant="ghost" onClick={() => change({ clientId: '', clientSecret: '', authorized: false })}>
              {t('account.oauth.useOwn')}
            </Button>
          ))}
      </div>
      {message && (
        <p className="acct-message" role="status">
          {message}
        </p>
      )}
      {!form.authorized && props.problems.some((p) => p.field === 'oauth') && (
        <p className="acct-field__problem" role="alert">
          {t('account.error.oauth')}
        </p>
      )}
    </section>
  );
}
