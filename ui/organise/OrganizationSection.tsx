// Settings › Organisation: boxes, stamps and the way to the rules page.
import { useState } from 'react';
import { Button, Switch } from '../components/controls';
import { stampConditionText, stampDisplayName } from '../model/stampText';
import { SettingsGroup, SettingsRow } from '../settings/frame/layout';
import { StampMark } from '../views/envelope/StampMark';
import { Modal } from './Modal';
import { showToast, useOrganise, useOrganiseApi, useTexts } from './port';
import { StampEditor } from './stamps/StampEditor';
import './organise.css';

function BoxesBlock() {
  const { t } = useTexts();
  const api = useOrganiseApi();
  const tint = useOrganise((s) => s.mailbox?.settings.boxTint ?? true);
  const count = useOrganise((s) => s.mailbox?.boxes?.length ?? 0);
  return (
    <SettingsGroup label={t('settings.boxes')}>
      <SettingsRow label={t('box.tint')} hint={t('box.tintHint')}>
        <Switch checked={tint} label={t('box.tint')} onCheckedChange={(boxTint) => api.getState().setSettings({ boxTint })} />
      </SettingsRow>
      <SettingsRow label={t('settings.manageBoxes')} hint={t('settings.manageBoxesHint', { n: count })}>
        <Button size="sm" onClick={() => api.getState().setPage('boxes')}>
          {t('settings.manageBoxesAction')}
        </Button>
      </SettingsRow>
    </SettingsGroup>
  );
}

function StampsBlock() {
  const { t } = useTexts();
  const api = useOrganiseApi();
  const stamps = useOrganise((s) => s.mailbox?.stamps ?? []);
  const motifs = useOrganise((s) => s.mailbox?.motifs ?? []);
  const [adding, setAdding] = useState(false);
  return (
    <SettingsGroup
      label={t('settings.stamps')}
      hint={t('settings.stampsHint')}
      action={
        <Button size="sm" onClick={() => setAdding(true)}>
          {t('settings.stampNew')}
        </Button>
      }
    >
      <ul className="org-rules" data-stamp-list>
        {stamps.map((stamp) => {
          const name = stampDisplayName(stamp, t, motifs);
          return (
            <li key={stamp.id} className="org-stamp" data-stamp={stamp.id}>
              <StampMark stamp={stamp} motifs={motifs} size="sm" showName={false} />
              <span className="org-stamp__text">
                <span>
                  {name}
                  {stamp.builtin && <span className="org-badge">{t('settings.stampBuiltin')}</span>}
                </span>
                <small className="org-hint">{stampConditionText(stamp.match, t)}</small>
              </span>
              <Switch checked={stamp.enabled} label={name} onCheckedChange={() => api.getState().toggleStamp(stamp.id)} />
              {!stamp.builtin && (
                <Button
                  size="sm"
                  variant="danger"
                  aria-label={`${t('common.delete')}: ${name}`}
                  onClick={() => {
                    api.getState().deleteStamp(stamp.id);
                    showToast({ tone: 'success', title: t('settings.stampDeleted') });
                  }}
                >
                  ×
                </Button>
              )}
            </li>
          );
        })}
      </ul>
      {adding && (
        <Modal open title={t('settings.stampNew')} onClose={() => setAdding(false)}>
          <StampEditor
            onCancel={() => setAdding(false)}
            onSave={(stamp) => {
              api.getState().saveStamp(stamp);
              setAdding(false);
              showToast({ tone: 'success', title: t('settings.stampAdded') });
            }}
          />
        </Modal>
      )}
    </SettingsGroup>
  );
}

export function OrganizationSection() {
  const { t } = useTexts();
  const api = useOrganiseApi();
  return (
    <>
      <BoxesBlock />
      <StampsBlock />
      <SettingsGroup label={t('settings.organizationRules')}>
        <SettingsRow label={t('settings.organizationRules')} hint={t('settings.organizationRulesHint')}>
          <Button size="sm" onClick={() => api.getState().setPage('rules')}>
            {t('nav.rules')}
          </Button>
        </SettingsRow>
      </SettingsGroup>
    </>
  );
}
