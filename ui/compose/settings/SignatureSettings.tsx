// Signatures: the list and the editor.
import { useState } from 'react';
import { Button, Switch, TextArea, TextInput } from '../../components/controls';
import { useI18n } from '../../i18n/I18nProvider';
import type { Account, InlinePart, Signature } from '../../model/types';
import { signatureImageId } from '../../shared/signature';
import { showToast } from '../../store/port';
import { readAsDataUrl } from '../attachFiles';
import { inlineImageProblem } from '../inlineImage';
import { useCompose, useComposeApi } from '../port';
import { DeleteButton, EditorButtons, WritingBlock } from './WritingBlock';

const none: never[] = [];

export function SignatureSettings() {
  const { t } = useI18n();
  const api = useComposeApi();
  const signatures = useCompose((s) => s.mailbox?.signatures ?? none);
  const accounts = useCompose((s) => s.mailbox?.accounts ?? none);
  const chosen = useCompose((s) => s.mailbox?.settings.defaultSignatureId);
  const [editing, setEditing] = useState<Signature | null>(null);
  const accountName = (id?: string) => (id ? (accounts.find((a) => a.id === id)?.name ?? id) : t('settings.signatureGeneral'));
  return (
    <WritingBlock
      testId="settings-signatures"
      title={t('settings.signatures')}
      newLabel={t('settings.signatureNew')}
      onNew={() => setEditing({ id: `sig-${Date.now().toString(36)}`, name: '', body: '', isDefault: false, appendOnReply: true })}
      emptyNote={signatures.length === 0 ? t('settings.signaturesNone') : null}
      editor={editing && <SignatureEditor signature={editing} accounts={accounts} done={() => setEditing(null)} />}
    >
      {signatures.map((s) => (
        <li key={s.id}>
          <strong>{s.name}</strong>
          {chosen === s.id && <span className="writing-badge">{t('settings.signatureDefault')}</span>}
          <span className="writing-muted">{accountName(s.accountId)}</span>
          <Switch
            label={t('settings.signatureOnReply')}
            checked={s.appendOnReply}
            onCheckedChange={(v) => api.getState().saveSignature({ ...s, appendOnReply: v })}
          />
          <Button size="sm" onClick={() => setEditing(s)}>
            {t('common.edit')}
          </Button>
          <Button
            size="sm"
            disabled={chosen === s.id}
            onClick={() => {
              api.getState().setDefaultSignature(s.id);
              showToast({ tone: 'success', title: t('settings.signatureDefaultSet') });
            }}
          >
            {t('settings.signatureDefaultAction')}
          </Button>
          <DeleteButton onDelete={() => api.getState().deleteSignature(s.id)} done={t('settings.signatureDeleted')} />
        </li>
      ))}
    </WritingBlock>
  );
}

function SignatureEditor({ signature, accounts, done }: { signature: Signature; accounts: readonly Account[]; done(): void }) {
  const { t } = useI18n();
  const api = useComposeApi();
  const [draft, setDraft] = useState(signature);
  const picture = draft.inline?.[0];
  const takePicture = async (file: File | undefined) => {
    if (!file) return;
    const problem = inlineImageProblem(file);
    if (problem) {
      showToast({ tone: 'warning', title: t(`compose.imageRefused.${problem}`), description: file.name });
      return;
    }
    const part: InlinePart = {
      id: signatureImageId(draft.id),
      name: file.name,
      mime: file.type || 'image/png',
      size: file.size,
      data: await readAsDataUrl(file),
    };
    setDraft((d) => ({ ...d, inline: [part] }));
  };
  const valid = draft.name.trim() !== '' && (draft.body.trim() !== '' || !!picture);
  const save = () => {
    if (!valid) return;
    api.getState().saveSignature({ ...draft, name: draft.name.trim(), body: draft.body.trim() });
    showToast({ tone: 'success', title: t('settings.signatureSaved') });
    done();
  };
  return (
    <div className="writing-editor" data-testid="signature-editor">
      <label>
        <span>{t('settings.signatureName')}</span>
        <TextInput value={draft.name} onChange={(e) => setDraft({ ...draft, name: e.target.value })} />
      </label>
      <label>
        <span>{t('settings.signatureBody')}</span>
        <TextArea
          value={draft.body}
          onChange={(e) => setDraft({ ...draft, body: e.target.value })}
          onPaste={(e) => {
            const f = [...e.clipboardData.files].find((x) => x.type.startsWith('image/'));
            if (f) {
              e.preventDefault();
              void takePicture(f);
            }
          }}
        />
      </label>
      <label>
        <span>{t('settings.signatureImage')}</span>
        <input type="file" accept="image/*" onChange={(e) => void takePicture(e.target.files?.[0])} />
        {picture && <img src={picture.data} alt={picture.name} className="writing-picture" />}
        {picture && (
          <Button size="sm" onClick={() => setDraft({ ...draft, inline: [] })}>
            {t('settings.signatureImageRemove')}
          </Button>
        )}
      </label>
      <label>
        <span>{t('settings.signatureAccount')}</span>
        <select value={draft.accountId ?? ''} onChange={(e) => setDraft({ ...draft, accountId: e.target.value || undefined })}>
          <option value="">{t('settings.signatureGeneral')}</option>
          {accounts.map((a) => (
            <option key={a.id} value={a.id}>
              {a.name}
            </option>
          ))}
        </select>
      </label>
      <label className="writing-switch">
        <Switch checked={draft.isDefault} onCheckedChange={(v) => setDraft({ ...draft, isDefault: v })} />
        {t('settings.signatureDefault')}
      </label>
      <label className="writing-switch">
        <Switch checked={draft.appendOnReply} onCheckedChange={(v) => setDraft({ ...draft, appendOnReply: v })} />
        {t('settings.signatureOnReply')}
      </label>
      <EditorButtons valid={valid} save={save} cancel={done} />
    </div>
  );
}
